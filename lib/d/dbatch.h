// dbatch: the batch writing behind dinsertn and dappendn, for the library's
// own use: records added after the last one in one write (the file grown
// by whole unused records first, then the records written unused, then
// active), with or without their index entries.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileControlBlock;

int32_t dinsertn_batch(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* file, bool entries);
