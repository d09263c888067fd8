// zrc: the report compiler. Reads a report written in the report language
// (docs/language.md), checks it against the dictionaries of its data files
// and writes the compiled report that zar runs, or with -S its zasm text.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "compile.h"
#include "sys/stdhandles.h"
#include "version.h"

namespace {

// Takes the command line through to a written file: run reads the options and the whole report,
// has it compiled into a model, turns that into bytes, and writes either these or a listing made
// from them. Messages go to standard error, so a listing on standard output stays free of them.
// Each failure comes back as an exit status, and main adds the standard handle check before any
// file is opened.
const char kUsage[] =
    "usage: zrc [-S] [-o OUTPUT] REPORT.zr\n"
    "Compiles a report written in the report language into a compiled report\n"
    "for zar (OUTPUT, default REPORT.rpt).\n"
    "  -o OUTPUT  the file to write\n"
    "  -S         write the zasm text of the compiled report instead\n"
    "             (on standard output unless -o is given)\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "The fields of data files come from their dictionaries, found as zar finds\n"
    "them (DBASE, TESRA and the environment references in the paths).\n"
    "Exit status: 0 compiled, 1 errors in the report or a file that cannot be\n"
    "read or written, 2 wrong use.\n";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "zrc: %s\n%s", what.c_str(), "usage: zrc [-S] [-o OUTPUT] REPORT.zr (zrc --help tells more)\n");
  return 2;
}

// Only a dot after the last slash starts an extension: a/b.zr gives a/b.rpt, while a.d/b has its
// dot in the directory and gives a.d/b.rpt.
std::string default_output(const std::string& input) {
  std::string base = input;
  const size_t slash = base.rfind('/');
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
  return base + ".rpt";
}

// Writes bytes to path through a temporary file beside it, so that a failed
// write leaves no output file behind.
bool write_output(const std::string& path, const std::string& bytes) {
  // In the same directory, so the rename stays within one file system and an older output is kept
  // until the new one is complete.
  const std::string temp = path + ".zrc-tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "zrc: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose may change errno, so the reason of a failed fwrite is kept here for the message.
  const int saved = errno;
  // The order matters: fclose comes first so that the file is closed even after a short write, and
  // its result counts because buffered bytes may fail only then. The rename is reached only if
  // both went well.
  if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "zrc: cannot write %s: %s\n", path.c_str(), std::strerror(ok ? errno : saved));
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

int run(int argc, char** argv) {
  std::string input, output;
  bool listing = false, have_output = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      // Output is buffered, so a full disk or closed handle may show only at the flush.
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      std::fputs("zrc: write error on standard output\n", stderr);
      return 1;
    }
    if (a == "--version") return tools::print_version("zrc");
    if (a == "-S") {
      listing = true;
    } else if (a == "-o") {
      if (i + 1 >= argc) return usage_error("-o needs a file name");
      output = argv[++i];
      // Kept apart from output because -S without -o goes to standard output, whereas a compiled
      // report without -o gets a default name.
      have_output = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone - is not an option here; it is taken as a report name.
      return usage_error("unknown option " + a);
    } else if (!input.empty()) {
      return usage_error("one report at a time (" + input + " and " + a + ")");
    } else {
      input = a;
    }
  }
  if (input.empty()) return usage_error("no report to compile");

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zrc: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    std::fprintf(stderr, "zrc: cannot read %s\n", input.c_str());
    return 1;
  }
  const std::string source = text.str();

  ReportModel model;
  Diagnostics diag;
  const bool ok = compile_report(source, load_dictionary, &model, &diag);
  // Printed before the result is looked at, so warnings also appear for a report that compiles.
  std::fputs(diag.format(input, source).c_str(), stderr);
  if (!ok) {
    const int n = diag.errors();
    std::fprintf(stderr, "zrc: %d error%s in %s; nothing written\n", n, n == 1 ? "" : "s", input.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = write_report(model);
  if (listing) {
    std::string zasm, error;
    if (!report_listing(bytes, input, source, &zasm, &error)) {
      std::fprintf(stderr, "zrc: %s\n", error.c_str());
      return 1;
    }
    if (have_output) return write_output(output, zasm) ? 0 : 1;
    std::fputs(zasm.c_str(), stdout);
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zrc: cannot write the listing: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (!have_output) output = default_output(input);
  // The bytes go through a string with an explicit length, so zero bytes inside the report are
  // kept.
  return write_output(output, std::string(bytes.begin(), bytes.end())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: no output file may get a standard handle's
  // number, and a closed standard output stays a write error.
  if (sys::keep_standard_handles() != 0) return 1;
  try {
    // Running out of memory anywhere in run ends as a message and status 1, not as an uncaught
    // exception.
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zrc: not enough memory\n", stderr);
    return 1;
  }
}
