// input: the lines of zsort's input files, one after another, as bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zsort {

// The input files in order ("-" is standard input; no files at all mean
// standard input). A file whose last line has no "\n" gets one, so every
// line read ends with "\n".
class Input {
 public:
  // Large reads from regular files are made by up to `threads` threads.
  Input(std::vector<std::string> names, unsigned threads);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens every file, so that a missing one fails before any work is done.
  bool open(std::string* why);
  // The total size of the files whose size is known (0 for pipes).
  uint64_t known_size() const { return known_size_; }
  // Puts up to room bytes at into: the count, 0 at the end of the last file,
  // or -1 on a read error.
  ssize_t read(char* into, size_t room, std::string* why);

 private:
  std::vector<std::string> names_;
  ssize_t read_pieces(char* into, size_t count, std::string* why);
  std::vector<int> fds_;
  std::vector<bool> regular_;
  std::vector<uint64_t> sizes_;   // where each regular file ends
  std::vector<uint64_t> starts_;  // and where its reading starts
  uint64_t offset_ = 0;  // in the current file, when it is regular
  unsigned threads_;
  size_t current_ = 0;
  bool current_has_data_ = false;
  char last_byte_ = '\n';
  uint64_t known_size_ = 0;
};

}  // namespace zsort
