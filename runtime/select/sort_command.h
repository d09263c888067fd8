// sort_command: the command line that sorts SELECT's work file in place.
//
// The library's sort utility (the default):
//   zsort -0 -1nr -o WORK WORK
// the system's sort (after -c):
//   sort '-t^' +0 -1 +1nr -2 -o WORK WORK
// Key i is the "^"-separated field i of the work lines; "n" sorts it as a
// number, "r" in descending order; for the system sort each key ends at
// the next field. The file name is quoted for the shell.
#pragma once

#include <string>
#include <vector>

struct SortKeyOption {
  bool numeric;
  bool descending;
};

// The command's words, as the program run receives them.
std::vector<std::string> sort_command_words(bool library_sort, const std::vector<SortKeyOption>& keys,
                                            const std::string& work_file);

// The words as one command line for the shell.
std::string sort_command_line(bool library_sort, const std::vector<SortKeyOption>& keys,
                              const std::string& work_file);

// The text as one shell word (sys::shell_quote).
std::string shell_word(const std::string& text);
