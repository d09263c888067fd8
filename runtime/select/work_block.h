// work_block: the work file's lines gathered into large blocks, so that the
// file is written with one call for many lines rather than one a line.
#pragma once

#include <cstdio>
#include <string>

// The size a block is written at.
constexpr size_t kWorkBlockBytes = size_t(256) << 10;

// Writes block to out when it holds at least `at` bytes (every byte when
// at is 0) and empties it; false when the file took fewer bytes than given.
// The block is emptied either way.
bool flush_work_block(std::FILE* out, std::string& block, size_t at = kWorkBlockBytes);
