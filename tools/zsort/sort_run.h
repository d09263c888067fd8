// sort_run: sorting the lines of one run held in memory, on several threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "big_block.h"
#include "sort_key.h"

namespace zsort {

// One line of a run: the prefix of its key code and where the line is.
struct LineRecord {
  uint64_t word[kPrefixWords];
  uint64_t place;  // bits 0-39 the line's offset in the run's text, 40-62 its
                   // length without the "\n" (kLongLine: longer), 63 kWholeCode
};
constexpr uint64_t kWholeCode = uint64_t(1) << 63;
constexpr int kLengthShift = 40;
constexpr uint64_t kLongLine = (uint64_t(1) << 23) - 1;
constexpr uint64_t kOffsetMask = (uint64_t(1) << kLengthShift) - 1;
// The most text one run may hold, so that offsets fit their bits.
constexpr uint64_t kLargestRun = kOffsetMask;

// The number of lines in text[0 .. size), which ends with "\n".
size_t count_lines(const char* text, size_t size, unsigned threads);

inline uint64_t record_offset(const LineRecord& r) { return r.place & kOffsetMask; }
inline const char* record_line(const char* text, const LineRecord& r) { return text + record_offset(r); }
// Where the line ends (at its "\n").
inline const char* record_end(const char* text, const LineRecord& r) {
  const char* line = record_line(text, r);
  uint64_t length = (r.place >> kLengthShift) & kLongLine;
  return length < kLongLine ? line + length : static_cast<const char*>(rawmemchr(line + kLongLine, '\n'));
}

// The memory a run needs per line besides its text (records and the space
// that merging them takes).
constexpr size_t kRunBytesPerLine = 2 * sizeof(LineRecord);

// The order of a run's lines: records[0 .. count) in sorted order.
struct RunOrder {
  BigBlock first, second;         // the two arrays the merge works between
  LineRecord* records = nullptr;  // one of them
  size_t count = 0;
};

// Sorts the lines of text[0 .. size), which ends with "\n": equal lines keep
// their order. False when the records do not fit in memory.
bool sort_run(const char* text, size_t size, const KeyList& keys, unsigned threads, RunOrder* order);

}  // namespace zsort
