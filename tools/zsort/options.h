// options: zsort's command line.
//
//   zsort [-S SIZE] [--parallel=N] [-F[n][r]]... [-o OUTPUT] [FILE]...
//
// -F names a key, field F counted from 0; "n" compares it as a number, "r"
// in descending order. Options and files may come in any order; "--" ends
// the options.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sort_key.h"

namespace zsort {

struct Options {
  KeyList keys;
  std::vector<std::string> inputs;  // none: standard input
  std::string output;               // empty: standard output
  size_t memory = 0;                // bytes for one run in memory; 0: the default
  unsigned threads = 0;             // 0: one per core
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name. False, with the reason, for
// wrong use.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* why);

// A size as -S takes it: a number with an optional unit, b (bytes), K
// (the default), M, G, T (powers of 1024) or % (of the physical memory).
// 0 when it is not one.
size_t parse_size(const std::string& text);

// The physical memory, or 0 when unknown.
size_t physical_memory();

extern const char kUsageLine[];
extern const char kHelpText[];

}  // namespace zsort
