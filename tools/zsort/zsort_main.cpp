// zsort: sorts lines by "^"-separated key fields, the way zar's work files
// need it. Options and behaviour are in options.h and the --help text.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "options.h"
#include "sort_job.h"
#include "version.h"

namespace {

bool g_closed_at_start[3];

// Handles 0, 1 and 2 open before any file is, so no file takes their place.
// Data meant for one that was closed is still an error (see run).
void ensure_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0) {
      g_closed_at_start[fd] = true;
      int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (n >= 0 && n != fd) close(n);
    }
}

bool reads_standard_input(const zsort::Options& options) {
  if (options.inputs.empty()) return true;
  for (const std::string& name : options.inputs)
    if (name == "-") return true;
  return false;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "zsort: %s\n", why.c_str());
  return 1;
}

int run(int argc, char** argv) {
  zsort::Options options;
  std::string why;
  if (!zsort::parse_options(std::vector<std::string>(argv + 1, argv + argc), &options, &why)) {
    std::fprintf(stderr, "zsort: %s\n%s", why.c_str(), zsort::kUsageLine);
    return 2;
  }
  if ((options.help || options.version || options.output.empty()) && g_closed_at_start[1])
    return fail("write error on standard output: Bad file descriptor");
  if (options.help) {
    std::fputs(zsort::kHelpText, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : fail("write error on standard output");
  }
  if (options.version) return tools::print_version("zsort");
  if (reads_standard_input(options) && g_closed_at_start[0])
    return fail("read error on standard input: Bad file descriptor");
  if (!zsort::sort_job(options, &why)) return fail(why);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_handles();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail("not enough memory to sort");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
