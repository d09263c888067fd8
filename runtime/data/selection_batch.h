// selection_batch: the records of a selection input read a batch of lines
// at a time. The lines of a batch are read ahead, their records read in the
// order they lie in the data file (dreadset: a few large reads instead of
// one read a record wherever the sorted lines send it), then handed out in
// the order of the lines, each with what dget gives for it. A record the
// batch did not read, or any record once a file was changed through the
// library, is read by dget at its turn.
//
// Only for an input whose lines never wait on a writer (the work file): a
// batch reads many lines before the first is handed out.
#pragma once

#include <cstdint>

#include "data/selection_input.h"

struct FileControlBlock;

// The most bytes of records one batch holds when the caller names no count.
inline constexpr int64_t kBatchBytes = 64 << 20;
// The most lines a batch reads.
inline constexpr int32_t kBatchLines = 1 << 20;

// From now on in is read in batches of lines records: at most lines lines,
// or, for lines 0, as many as kBatchBytes of file's records hold (at most
// kBatchLines).
void selection_read_in_batches(SelectionInput* in, const FileControlBlock* file, int32_t lines = 0);

// The next line of a batched input: Record with *found what dget(buffer,
// that line's record, file) gives, or End (nothing read) as selection_next
// ends.
SelectionLine selection_batch_next(SelectionInput* in, FileControlBlock* file, uint8_t* buffer, int32_t* found);
