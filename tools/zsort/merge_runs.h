// merge_runs: joining sorted runs kept in temporary files into one order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "sort_key.h"

namespace zsort {

// A sorted run in a temporary file: its handle and length.
struct RunFile {
  int fd = -1;
  uint64_t size = 0;
};

// Writes the lines of runs (each sorted, earlier runs holding earlier input)
// to out in sorted order; of equal lines the one of the earlier run first.
// Each run is read through a buffer of about buffer_bytes.
bool merge_runs(const std::vector<RunFile>& runs, const KeyList& keys, size_t buffer_bytes, Writer* out,
                std::string* why);

}  // namespace zsort
