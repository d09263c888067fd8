// write_run: writing the lines of a sorted run in their order.
#pragma once

#include <cstdint>
#include <string>

#include "sort_run.h"

namespace zsort {

// Writes the lines of order to fd, named `name` in messages. With
// positional set fd is an empty regular file, and pieces of the output are
// gathered and written at their places by several threads; otherwise the
// lines are written one after another. Sets *written to the bytes written.
bool write_run(const char* text, const RunOrder& order, int fd, const std::string& name, bool positional,
               unsigned threads, uint64_t* written, std::string* why);

}  // namespace zsort
