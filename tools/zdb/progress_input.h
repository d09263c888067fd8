// progress_input: the progress line of a command while it reads its input
// (lines read, and the percent of a regular file's bytes).
#pragma once

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "progress.h"

namespace zdb {

// While it lives, everything read through in passes through it and
// moves its line "LABEL: reading N lines  P%...". source is the input's
// name ("-" the standard input), whose size gives the percent when it is
// a regular file.
class ProgressInput : public std::streambuf {
 public:
  ProgressInput(const std::string& label, const std::string& source, std::istream& in);
  ~ProgressInput() override;
  ProgressInput(const ProgressInput&) = delete;
  ProgressInput& operator=(const ProgressInput&) = delete;

  // Erases the line and gives the stream its own buffer back.
  void finish();

 protected:
  int_type underflow() override;

 private:
  std::istream* in_;
  std::streambuf* source_;
  tools::Progress progress_;
  std::vector<char> buffer_;
  uint64_t bytes_ = 0, lines_ = 0;
};

}  // namespace zdb
