// sort_work_file: running the sort command over SELECT's work file. The
// command runs with the directory of this program first on its PATH, so
// the sort utility installed beside zar is the one found.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cleanup.h"
#include "finish_report.h"
#include "output/emit_text.h"
#include "opcodes.h"
#include "output/report_output.h"
#include "runtime.h"
#include "select/select_file.h"
#include "select/sort_command.h"
#include "select/sort_keys.h"
#include "interrupt.h"
#include "sys/syscmd.h"

namespace {

// The variable by which the library's sort is told that its output file is
// the caller's scratch.
constexpr char kScratchVariable[] = "ZSORT_SCRATCH";

// Our own directory goes first on the PATH the command sees (once).
void put_own_directory_first_on_path() {
  static bool done = false;
  if (done) return;
  done = true;
  char exe[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", exe, PATH_MAX);
  if (n <= 0) return;
  std::string dir(exe, static_cast<size_t>(n));
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return;
  dir.erase(slash == 0 ? 1 : slash);
  const char* old = std::getenv("PATH");
  const std::string path = dir + ":" + (old != nullptr && *old ? old : "/usr/bin:/bin");
  setenv("PATH", path.c_str(), 1);
}

// Names a file as the sort's scratch in the environment the command gets,
// for as long as it lives; the variable is then as it was.
class ScratchNamed {
 public:
  explicit ScratchNamed(const char* path) : set_(path != nullptr) {
    if (!set_) return;
    if (const char* old = std::getenv(kScratchVariable)) {
      had_ = true;
      old_ = old;
    }
    setenv(kScratchVariable, path, 1);
  }
  ~ScratchNamed() {
    if (!set_) return;
    if (had_) {
      setenv(kScratchVariable, old_.c_str(), 1);
    } else {
      unsetenv(kScratchVariable);
    }
  }
  ScratchNamed(const ScratchNamed&) = delete;
  ScratchNamed& operator=(const ScratchNamed&) = delete;

 private:
  bool set_;
  bool had_ = false;
  std::string old_;
};

}  // namespace

void sort_failed(Runtime& rt, int file) {
  char message[96];
  std::snprintf(message, sizeof message, "Sort on file `%s' failed, report terminated.", rt.image.files[file].name);
  emit_text(report_pager(rt), message);
  finish_report(rt);
  clean_up_and_exit(1);
}

void sort_work_file(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  if (f.selected_count < 2) return;
  const SortKeyList& keys = *static_cast<const SortKeyList*>(f.sort_keys);
  std::vector<SortKeyOption> options;
  for (int i = 0; i < keys.count; ++i)
    options.push_back(SortKeyOption{sort_key_is_numeric(rt, keys.key[i]), keys.key[i].order == kSortDescending});
  const bool library_sort = rt.settings.sort_choice != 0;
  const std::string line = sort_command_line(library_sort, options, f.temp_name);
  if (rt.settings.verbose) {
    std::fputs(line.c_str(), stderr);
  }
  std::fflush(stderr);
  put_own_directory_first_on_path();
  // The work file is ours alone and read once: the library's sort is told
  // so, and writes its lines over it in place.
  ScratchNamed scratch(library_sort ? f.temp_name : nullptr);
  // The sort program is started by itself, sparing the interpreter's
  // start-up; only one that cannot be started that way (or a command
  // interpreter of the user's choice) goes through the interpreter, which
  // says why it cannot run it.
  int status = -1;
  if (std::getenv("COMSPEC") == nullptr) {
    const std::vector<std::string> words = sort_command_words(library_sort, options, f.temp_name);
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    status = sys::run_program(argv.data());
  }
  if (status < 0) status = sys::system(line.c_str());
  stop_if_interrupted();  // an interrupt ends the run, not the sort alone
  if (status != 0) sort_failed(rt, file);
}
