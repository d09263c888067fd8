// sort_key: the sort keys of zsort and the one comparison of two lines by
// them, used alike by the in-memory sort of a run and by the merge of runs.
//
// A line is a run of bytes ended by "\n"; its fields are separated by "^",
// the first being field 0. A key names one field and compares it either as
// bytes (unsigned, a shorter text before a longer one it begins) or as a
// decimal number, and either ascending or descending. Without keys the whole
// line is one ascending byte key. Keys are compared in list order; lines
// whose keys are all equal compare equal (the callers keep their input order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zsort {

constexpr char kFieldSeparator = '^';

struct SortKey {
  uint32_t field = 0;    // field number, 0 for the first
  bool numeric = false;  // compare as numbers ("n")
  bool reverse = false;  // descending ("r")
};

using KeyList = std::vector<SortKey>;

// Compares the lines [a, a_end) and [b, b_end) (their "\n" left out):
// negative when a sorts before b, 0 when every key is equal, positive when
// after.
int compare_lines(const char* a, const char* a_end, const char* b, const char* b_end, const KeyList& keys);

// kPrefixBytes of an order-keeping code of a line's keys, from byte skip
// on (a code that ends earlier is padded with zero bytes), as words to be
// compared in turn: of lines whose codes agree before skip, a line whose
// LinePrefix is below another's sorts before it. When whole is set for both,
// equal prefixes mean equal keys.
constexpr size_t kPrefixWords = 4;
constexpr size_t kPrefixBytes = 8 * kPrefixWords;
struct LinePrefix {
  uint64_t word[kPrefixWords] = {};
  bool whole = false;  // the rest of the code fitted
};
LinePrefix line_prefix(const char* line, const char* end, const KeyList& keys, size_t skip = 0);
// The same prefix by the road that can skip code bytes, taken at any skip
// (line_prefix takes a shorter one when there is nothing to skip).
LinePrefix line_prefix_skipping(const char* line, const char* end, const KeyList& keys, size_t skip);

inline int compare_prefixes(const uint64_t* a, const uint64_t* b) {
  for (size_t i = 0; i < kPrefixWords; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
inline int compare_prefixes(const LinePrefix& a, const LinePrefix& b) { return compare_prefixes(a.word, b.word); }

// The bytes of field `field` of the line [line, end) (empty when the line
// has fewer fields).
struct FieldSpan {
  const char* begin;
  const char* end;
};
FieldSpan find_field(const char* line, const char* end, uint32_t field);

// The fields of one line for a walk over the keys: keys usually come in
// field order, so each search goes on from the field found before.
class FieldCursor {
 public:
  FieldCursor(const char* line, const char* end) : line_(line), end_(end) {}
  FieldSpan field(uint32_t n) {
    if (n == field_ && found_) return span_;
    if (found_ && n > field_) {
      // On from the end of the field found before: its bytes are not
      // searched again.
      span_ = span_.end == end_ ? FieldSpan{end_, end_} : find_field(span_.end + 1, end_, n - field_ - 1);
    } else {
      span_ = find_field(line_, end_, n);
    }
    field_ = n, found_ = true;
    return span_;
  }

 private:
  const char* line_;
  const char* end_;
  uint32_t field_ = 0;
  bool found_ = false;
  FieldSpan span_{nullptr, nullptr};
};

// A key text read as a number: blanks (space, tab), an optional "-", digits
// and an optional "." with more digits; anything else ends it, and a text
// with no digits is 0. Leading zeros of the integer part and trailing zeros
// of the fraction are left out, and 0 is never negative.
struct Decimal {
  bool negative = false;
  const char* int_begin = nullptr;
  const char* int_end = nullptr;
  const char* frac_begin = nullptr;
  const char* frac_end = nullptr;
};
Decimal read_decimal(const char* begin, const char* end);
int compare_decimals(const Decimal& a, const Decimal& b);

}  // namespace zsort
