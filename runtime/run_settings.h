// run_settings: the process-wide page, trace and option settings, and the
// layers they pass through: built-in defaults or the configuration file,
// then the command line, then SET statements while the report runs.
#pragma once

#include <cstdint>

struct RunSettings {
  int16_t page_length;
  int16_t page_width;
  int16_t first_line;
  int16_t last_line;
  int16_t max_pages;   // negative: no limit
  int16_t skip_pages;
  int16_t no_output;
  int16_t trace;
  int16_t sort_choice;  // 1: the library's sort utility, 0: the system sort
  int16_t verbose;
  const char* stdin_selection;  // FILE name read from standard input, or nullptr
};

// Built-in page settings: 66, 80, 4, 63, -1, 0 and No Output 0.
void set_builtin_page_settings(RunSettings& settings);

// The first settings layer: the first record of the configuration data file
// "zarconf" in the library directory (tesradir), taken as a whole, or else
// the built-in defaults: no file, no record, a record too short to hold the
// 13-byte layout or any library failure. Prints nothing and leaves the
// library's error record as it found it.
void read_configuration_settings(RunSettings& settings);
