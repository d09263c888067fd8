// selection_batch: lines read ahead a batch at a time, their records read
// in file order and handed out in line order.
#include "data/selection_batch.h"

#include <algorithm>

#include "d/d.h"
#include "d/drec.h"
#include "guarded_alloc.h"

namespace {

// Reads the next batch of lines and their records; false when no line is
// left.
bool fill(SelectionInput& in, FileControlBlock* file) {
  SelectionInput::Batch& b = in.batch;
  b.record.clear();
  b.next = 0;
  if (b.ended) return false;
  AllocationPurpose purpose("selected records");
  for (int32_t record = 0; static_cast<int32_t>(b.record.size()) < b.lines;) {
    if (selection_next(&in, &record) != SelectionLine::Record) {
      b.ended = true;
      break;
    }
    b.record.push_back(record);
  }
  if (b.record.empty()) return false;
  const size_t n = b.record.size();
  b.bytes.resize(n * file->record_length);
  b.held.resize(n);
  b.stamp = dreadset(file, b.record.data(), static_cast<int32_t>(n), b.bytes.data(), b.held.data());
  return true;
}

}  // namespace

void selection_read_in_batches(SelectionInput* in, const FileControlBlock* file, int32_t lines) {
  if (in == nullptr) return;
  if (lines <= 0) {
    const int64_t length = std::max<int64_t>(1, file != nullptr ? file->record_length : 1);
    lines = static_cast<int32_t>(std::clamp<int64_t>(kBatchBytes / length, 1, kBatchLines));
  }
  in->batch.lines = lines;
}

SelectionLine selection_batch_next(SelectionInput* in, FileControlBlock* file, uint8_t* buffer, int32_t* found) {
  if (in == nullptr) return SelectionLine::End;
  SelectionInput::Batch& b = in->batch;
  if (b.next == b.record.size() && !fill(*in, file)) return SelectionLine::End;
  const size_t i = b.next++;
  const int32_t record = b.record[i];
  *found = b.held[i] != 0 ? dgetbytes(buffer, record, file, b.bytes.data() + i * file->record_length, b.stamp)
                          : dget(buffer, record, file);
  return SelectionLine::Record;
}
