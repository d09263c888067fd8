// compare_lines: the comparison of two lines by the sort keys, and the
// finding of a key's field in a line.
#include <cstring>

#include "sort_key.h"

namespace zsort {
namespace {

// Bytes compared unsigned; a text that ends first sorts first.
int compare_bytes(const char* a, const char* a_end, const char* b, const char* b_end) {
  size_t la = size_t(a_end - a), lb = size_t(b_end - b);
  int c = std::memcmp(a, b, la < lb ? la : lb);
  if (c != 0) return c;
  return la < lb ? -1 : la > lb ? 1 : 0;
}

const char* separator_or_end(const char* p, const char* end) {
  const void* sep = std::memchr(p, kFieldSeparator, size_t(end - p));
  return sep ? static_cast<const char*>(sep) : end;
}

}  // namespace

FieldSpan find_field(const char* line, const char* end, uint32_t field) {
  const char* p = line;
  for (; field > 0; --field) {
    p = separator_or_end(p, end);
    if (p == end) return {end, end};
    ++p;
  }
  return {p, separator_or_end(p, end)};
}

int compare_lines(const char* a, const char* a_end, const char* b, const char* b_end, const KeyList& keys) {
  if (keys.empty()) return compare_bytes(a, a_end, b, b_end);
  FieldCursor ca(a, a_end), cb(b, b_end);
  for (const SortKey& key : keys) {
    FieldSpan sa = ca.field(key.field), sb = cb.field(key.field);
    int c = key.numeric ? compare_decimals(read_decimal(sa.begin, sa.end), read_decimal(sb.begin, sb.end))
                        : compare_bytes(sa.begin, sa.end, sb.begin, sb.end);
    if (c != 0) return key.reverse ? -c : c;
  }
  return 0;
}

}  // namespace zsort
