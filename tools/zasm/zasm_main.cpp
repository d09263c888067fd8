// zasm: assembles report text into a compiled report, or lists one
// (--help and --version as every tool of ours).
//   zasm [-o OUTPUT] INPUT.zasm   writes OUTPUT (default: INPUT without .zasm, plus .rpt)
//   zasm -d REPORT                 writes the listing of REPORT to standard output
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "memory_guard.h"
#include "sys/stdhandles.h"
#include "sys/syswrite.h"
#include "version.h"
#include "zasm.h"

namespace {

// Runs the command line: it either lists a compiled report on standard output or assembles a text
// file into a report file. Both ways read the whole input into memory and finish the conversion
// before any result is written, so a failed conversion leaves no partial output. Failures of files
// or content give one line on standard error and status 1, while wrong use goes through usage()
// and gives 2.
const char kUsage[] = "usage: zasm [-o OUTPUT] INPUT.zasm\n       zasm -d REPORT\n";

const char kHelp[] =
    "Assembles report text (docs/zasm.md) into a compiled report for zar, or\n"
    "lists a compiled report as that text.\n"
    "  -o OUTPUT  the compiled report to write (default: INPUT without .zasm,\n"
    "             plus .rpt)\n"
    "  -d REPORT  write the listing of REPORT on the standard output\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "Exit status: 0 done, 1 the text does not assemble or a file cannot be read\n"
    "or written (one line says why), 2 wrong use.\n";

// Returns the exit status so that callers can report and leave in one statement.
int usage(const char* why = nullptr) {
  if (why != nullptr) std::fprintf(stderr, "zasm: %s\n", why);
  std::fputs(kUsage, stderr);
  std::fputs("(zasm --help tells more)\n", stderr);
  return 2;
}

int help() {
  std::fputs(kUsage, stdout);
  std::fputs(kHelp, stdout);
  // Output is buffered, so a full disk or closed pipe may show only at the flush; without it,
  // help() would return 0 for text that never arrived.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("zasm: write error on standard output\n", stderr);
    return 1;
  }
  return 0;
}

// Replaces *data with the contents of the file. An empty file counts as read; a file that cannot
// be opened leaves *data as it was.
bool read_file(const char* path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes the compiled report; nothing is allocated once the file is
// opened, and a file that could not be written whole is removed again.
bool write_output(const char* path, const std::vector<uint8_t>& bytes) {
  // O_TRUNC empties an existing file at once, so the bytes must be complete before this call.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);  // never remove a device
  bool ok = sys::write_bytes(fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  // A close can report a write error that came late, so its result counts too.
  if (close(fd) != 0) ok = false;
  if (!ok && regular) unlink(path);
  return ok;
}

int zasm_main(int argc, char** argv) {
  if (sys::keep_standard_handles() != 0) return 1;
  // The help and version options are recognized only when they stand alone; with further arguments
  // they reach the loop below and are refused as unknown options.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return help();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return tools::print_version("zasm");
  if (argc == 3 && std::strcmp(argv[1], "-d") == 0) {
    std::string data;
    if (!read_file(argv[2], &data)) {
      std::fprintf(stderr, "zasm: cannot read %s\n", argv[2]);
      return 1;
    }
    std::vector<uint8_t> bytes(data.begin(), data.end());
    std::string text, error;
    if (!disassemble(bytes, argv[2], &text, &error)) {
      std::fprintf(stderr, "zasm: %s\n", error.c_str());
      return 1;
    }
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zasm: cannot write the listing\n");
      return 1;
    }
    return 0;
  }
  const char* output = nullptr;
  const char* input = nullptr;
  for (int i = 1; i < argc; ++i) {
    // The word after -o is taken as the file name whatever it looks like, and a repeated -o
    // replaces the earlier one. Any other word that begins with a dash is refused, so an input
    // named -x.zasm has to be given as ./-x.zasm.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) output = argv[++i];
    else if (std::strcmp(argv[i], "-o") == 0) return usage("-o needs a file name");
    else if (std::strcmp(argv[i], "-d") == 0) return usage("-d takes one report and nothing else");
    else if (argv[i][0] == '-') return usage((std::string("unknown option `") + argv[i] + "'").c_str());
    else if (input) return usage("one input at a time");
    else input = argv[i];
  }
  if (!input) return usage("no input to assemble");
  std::string out_name;
  if (output) {
    out_name = output;
  } else {
    out_name = input;
    // a.zasm becomes a.rpt and a.txt becomes a.txt.rpt. The size test keeps a bare .zasm from
    // shrinking to an empty name; it becomes .zasm.rpt.
    if (out_name.size() > 5 && out_name.compare(out_name.size() - 5, 5, ".zasm") == 0)
      out_name.resize(out_name.size() - 5);
    out_name += ".rpt";
  }
  std::string text;
  if (!read_file(input, &text)) {
    std::fprintf(stderr, "zasm: cannot read %s\n", input);
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  // Assembling comes before the output is opened, so text with an error leaves an existing report
  // untouched.
  if (!assemble_report(text, &bytes, &error)) {
    std::fprintf(stderr, "zasm: %s: %s\n", input, error.c_str());
    return 1;
  }
  if (!write_output(out_name.c_str(), bytes)) {
    std::fprintf(stderr, "zasm: cannot write %s\n", out_name.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tools::run_guarded("zasm", zasm_main, argc, argv); }
