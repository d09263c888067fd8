// sort_job: one whole sort: input read in runs that fit the memory, each
// sorted on several threads; a single run goes straight to the output,
// several go to temporary files and are merged.
#pragma once

#include <string>

#include "options.h"

namespace zsort {

// Sorts as the options say. False, with one line saying why, on failure;
// the output is then left as it was.
bool sort_job(const Options& options, std::string* why);

// The memory for one run when -S is not given.
size_t default_memory();

}  // namespace zsort
