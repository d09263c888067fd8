// sort_command: building the sort command line for the work file.
#include "select/sort_command.h"

#include "sys/syscmd.h"

std::string shell_word(const std::string& text) {
  std::string quoted(text.size() + 3, '\0');
  size_t n = sys::shell_quote(quoted.data(), quoted.size(), text.c_str());
  if (n >= quoted.size()) {
    quoted.assign(n + 1, '\0');
    n = sys::shell_quote(quoted.data(), quoted.size(), text.c_str());
  }
  quoted.resize(n);
  return quoted;
}

std::string sort_command_line(bool library_sort, const std::vector<SortKeyOption>& keys,
                              const std::string& work_file) {
  std::string line = library_sort ? "zsort" : "sort '-t^'";
  for (size_t i = 0; i < keys.size(); ++i) {
    line += library_sort ? " -" : " +";
    line += std::to_string(i);
    if (keys[i].numeric) line.push_back('n');
    if (keys[i].descending) line.push_back('r');
    if (!library_sort) line += " -" + std::to_string(i + 1);
  }
  // A name that starts with "-" would read as an option.
  const std::string name = shell_word(!work_file.empty() && work_file[0] == '-' ? "./" + work_file : work_file);
  line += " -o " + name + " " + name;
  return line;
}
