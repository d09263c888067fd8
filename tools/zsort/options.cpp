// options: reading zsort's command line, and its help text.
#include "options.h"

#include <unistd.h>

#include <cstdint>
#include <limits>

#include "sort_run.h"

namespace zsort {
namespace {

// Turns the argument list into an Options record. parse_options walks the arguments once and
// passes keys, thread counts and sizes to small parsers, which share parse_count for their digits.
// Inputs and keys collect in the order given, while a repeated -o, -S or --parallel replaces the
// earlier value. The first bad argument ends the walk with a message in why, leaving the record
// partly filled.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole number of at most max; false when there is none or it is larger.
bool parse_count(const std::string& text, size_t* pos, uint64_t max, uint64_t* value) {
  // pos and value are written only on success, so a failed call leaves the caller's position
  // alone.
  size_t p = *pos;
  uint64_t v = 0;
  if (p >= text.size() || !is_digit(text[p])) return false;
  for (; p < text.size() && is_digit(text[p]); ++p) {
    uint64_t d = uint64_t(text[p] - '0');
    // Tests before multiplying, so v never passes max or wraps. With max 1024 and v 102, digit 4
    // passes (1020 / 10 = 102) and digit 5 fails (1019 / 10 = 101). max must be at least 9, or max
    // - d could wrap.
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *pos = p;
  *value = v;
  return true;
}

bool parse_key(const std::string& arg, SortKey* key) {
  // Starts after the "-". For "-2nr" the count ends at "n", and the loop below takes the letters
  // in either order.
  size_t p = 1;
  uint64_t field;
  // The limit is one below the largest 32-bit value, so field + 1 still fits in 32 bits.
  if (!parse_count(arg, &p, std::numeric_limits<uint32_t>::max() - 1, &field)) return false;
  key->field = uint32_t(field);
  for (; p < arg.size(); ++p) {
    if (arg[p] == 'n')
      key->numeric = true;
    else if (arg[p] == 'r')
      key->reverse = true;
    else
      return false;
  }
  return true;
}

bool parse_threads(const std::string& text, unsigned* threads) {
  size_t p = 0;
  uint64_t n;
  // Accepts 1 to 1024 with nothing after the digits: "4x" leaves p short of the end and is
  // refused.
  if (!parse_count(text, &p, 1024, &n) || p != text.size() || n == 0) return false;
  *threads = unsigned(n);
  return true;
}

}  // namespace

size_t physical_memory() {
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it can't tell; the result is then 0, which makes any "%" size
  // come out as 0 too.
  return pages > 0 && page > 0 ? size_t(pages) * size_t(page) : 0;
}

size_t parse_size(const std::string& text) {
  size_t p = 0;
  uint64_t n;
  // 0 stands for a bad size, so a plain "0" is refused by the caller in the same way.
  if (!parse_count(text, &p, std::numeric_limits<uint64_t>::max(), &n)) return 0;
  // A bare number counts KiB: "500" gives 512000 bytes.
  uint64_t unit = 1024;
  if (p < text.size()) {
    if (p + 1 != text.size()) return 0;
    switch (text[p]) {
      case 'b': unit = 1; break;
      case 'K': case 'k': unit = uint64_t(1) << 10; break;
      case 'M': case 'm': unit = uint64_t(1) << 20; break;
      case 'G': case 'g': unit = uint64_t(1) << 30; break;
      case 'T': case 't': unit = uint64_t(1) << 40; break;
      case '%': {
        if (n > 100) return 0;
        // Dividing first keeps the product within the memory size, at the cost of a little
        // rounding: 50% of 17179869184 bytes gives 171798691 * 50 = 8589934550, 42 short of half.
        return size_t(physical_memory() / 100 * n);
      }
      default: return 0;
    }
  }
  // Refuses a product that would wrap. With a 64-bit size_t, 16777215T is the largest size in that
  // unit; 16777216T would be 2^64 and come out as 0.
  if (n > std::numeric_limits<size_t>::max() / unit) return 0;
  return size_t(n * unit);
}

bool parse_options(const std::vector<std::string>& args, Options* options, std::string* why) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short for an option and becomes an input, which Input reads as standard
    // input. This test also ensures that arg[1] exists below.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      options->inputs.push_back(arg);
      continue;
    }
    // The value of an option, attached (-oFILE) or the next argument.
    auto value = [&](size_t attached_at, std::string* v) {
      // For "-oout" and attached_at 2 the value is "out". A bare "-o" takes the next argument
      // whatever it looks like, even "--", and moves i past it so that the loop does not read it
      // again.
      if (arg.size() > attached_at) {
        *v = arg.substr(attached_at);
        return true;
      }
      if (i + 1 >= args.size()) {
        *why = "option " + arg + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      // The walk goes on, so a bad option further along still fails the call.
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg.compare(0, 11, "--parallel=") == 0 || arg == "--parallel") {
      // The bare form passes its own length, which leaves nothing attached and sends value to the
      // next argument.
      if (!value(arg == "--parallel" ? arg.size() : 11, &v)) return false;
      if (!parse_threads(v, &options->threads)) {
        *why = "bad thread count `" + v + "'";
        return false;
      }
    } else if (is_digit(arg[1])) {
      // Any "-" followed by a digit is a key, so an input file named "-5" has to come after "--"
      // or be written "./-5".
      SortKey key;
      if (!parse_key(arg, &key)) {
        *why = "bad key `" + arg + "'";
        return false;
      }
      // List order is rank: compare_lines looks at a later key only when all earlier ones are
      // equal.
      options->keys.push_back(key);
    } else if (arg[1] == 'o') {
      if (!value(2, &v)) return false;
      // open_output takes an empty path for standard output, so an empty name is stopped here.
      if (v.empty()) {
        *why = "empty output name";
        return false;
      }
      options->output = v;
    } else if (arg[1] == 'S') {
      if (!value(2, &v)) return false;
      options->memory = parse_size(v);
      if (options->memory == 0) {
        *why = "bad memory size `" + v + "'";
        return false;
      }
    } else {
      *why = "unknown option `" + arg + "'";
      return false;
    }
  }
  return true;
}

// The figure 80 is typed into kHelpText by hand; this stops the build if the constant changes
// without it.
static_assert(kRunBytesPerLine == 80, "the help text says what a line takes besides its text");

// The same line opens kHelpText, so a change to the options has to be made in both.
const char kUsageLine[] = "usage: zsort [-S SIZE] [--parallel=N] [-F[n][r]]... [-o OUTPUT] [FILE]...\n";

const char kHelpText[] =
    "usage: zsort [-S SIZE] [--parallel=N] [-F[n][r]]... [-o OUTPUT] [FILE]...\n"
    "\n"
    "Sorts the lines of the FILEs (standard input when there are none, or for\n"
    "\"-\") and writes them to OUTPUT (standard output without -o). Fields are\n"
    "separated by \"^\"; the first field is field 0.\n"
    "\n"
    "  -F[n][r]      a sort key: field F alone (from just after the \"^\" before\n"
    "                it to just before the next \"^\" or the line's end; empty\n"
    "                when the line has fewer fields). Keys are compared in the\n"
    "                order given, as bytes (unsigned, a text before any longer\n"
    "                text that begins with it) or, with \"n\", as numbers; \"r\"\n"
    "                reverses the order of that key. Without keys the whole line\n"
    "                is the key.\n"
    "  -o OUTPUT     write to OUTPUT, which may be one of the FILEs: it is\n"
    "                replaced only when the sort is complete, keeping its\n"
    "                permissions; on any failure every file stays as it was\n"
    "  -S SIZE       memory for one run: its lines and 80 bytes a line for\n"
    "                their order (the start of the next run, read meanwhile,\n"
    "                may take up to SIZE more); a number with an optional unit:\n"
    "                b bytes, K (the default), M, G, T, or % of the physical\n"
    "                memory. Larger inputs are sorted in runs kept in TMPDIR\n"
    "                (else /tmp) and merged. Default: 1/8 of the memory.\n"
    "  --parallel=N  sort with N threads (default: one per core)\n"
    "  --help        print this text\n"
    "  --version     print the version\n"
    "\n"
    "A number is read as a numeric sort reads it: leading blanks (space, tab),\n"
    "an optional \"-\" (not \"+\"), digits and an optional \".\" with more digits,\n"
    "up to the first other character, compared exactly; a text without digits,\n"
    "an empty field and \"-0\" are 0. Lines whose keys are all equal keep their\n"
    "input order. A last line without a line end gets one.\n"
    "\n"
    "The order is that of LC_ALL=C sort -s '-t^' with each key -F[n][r] written\n"
    "as +F[n][r] -F+1 (-k F+1,F+1[n][r]).\n"
    "\n"
    "With ZSORT_SCRATCH set to the OUTPUT named by -o, that file is the\n"
    "caller's scratch: it is written over in place, and a failed sort may leave\n"
    "it part written.\n"
    "\n"
    "Exit status: 0 when the output is complete, 1 when the sort failed (one\n"
    "line on the error output says why), 2 for wrong use.\n";

}  // namespace zsort
