// sort_command: building the sort command line for the work file.
#include "select/sort_command.h"

#include "sys/syscmd.h"

// Turns a list of key options into the words of a sort command, and those words into a single
// shell line. sort_command_words holds the layout; sort_command_line quotes each of its words
// through shell_word, so a caller that starts the program itself and one that goes through a shell
// get the same arguments.
std::string shell_word(const std::string& text) {
  std::string quoted(text.size() + 3, '\0');
  size_t n = sys::shell_quote(quoted.data(), quoted.size(), text.c_str());
  // Escapes can outgrow the room for two quotes and the terminator; the returned length then sizes
  // a second pass.
  if (n >= quoted.size()) {
    quoted.assign(n + 1, '\0');
    n = sys::shell_quote(quoted.data(), quoted.size(), text.c_str());
  }
  quoted.resize(n);
  return quoted;
}

std::vector<std::string> sort_command_words(bool library_sort, const std::vector<SortKeyOption>& keys,
                                            const std::string& work_file) {
  std::vector<std::string> words{library_sort ? "zsort" : "sort"};
  if (!library_sort) words.push_back("-t^");
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string key = (library_sort ? "-" : "+") + std::to_string(i);
    if (keys[i].numeric) key.push_back('n');
    if (keys[i].descending) key.push_back('r');
    words.push_back(key);
    // Without this end the key would run on to the end of the line, and later fields would be
    // compared under this key's options.
    if (!library_sort) words.push_back("-" + std::to_string(i + 1));
  }
  // A name that starts with "-" would read as an option.
  const std::string name = !work_file.empty() && work_file[0] == '-' ? "./" + work_file : work_file;
  words.push_back("-o");
  words.push_back(name);
  words.push_back(name);
  return words;
}

std::string sort_command_line(bool library_sort, const std::vector<SortKeyOption>& keys,
                              const std::string& work_file) {
  std::string line;
  for (const std::string& word : sort_command_words(library_sort, keys, work_file)) {
    if (!line.empty()) line.push_back(' ');
    line += shell_word(word);
  }
  return line;
}
