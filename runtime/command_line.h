// command_line: the options of zar and its ifile and pfile arguments.
// Options come first and stop at the first argument not beginning with "-";
// numeric options carry their number in the same argument (-l60).
#pragma once

#include "run_settings.h"

struct CommandLine {
  bool usage_error = false;      // wrong count of file arguments, or -s without a name
  const char* ifile = nullptr;
  const char* pfile = nullptr;   // nullptr: standard output
};

// Applies the options to the settings (later options win), writes
// "unknown option %s\n" for unknown ones, and finds the file arguments.
CommandLine parse_command_line(int argc, char** argv, RunSettings& settings);

// The number at the start of a text as the standard decimal conversion reads
// it: leading blanks and a sign allowed, stops at the first non-digit, no
// digits give 0; the result is cut to 16 bits.
int16_t option_number(const char* text);
