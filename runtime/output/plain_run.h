// plain_run: the pager's helpers for runs of plain characters (all but a
// line end, a tab and a NUL) and for keeping $line and $column in step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/page_variables.h"
#include "values/value.h"

namespace plain_run {

// $line or $column := n. An integer variable takes the number in place; any
// other goes through the assignment, which also frees a text it owned.
inline void mirror(Value* var, int32_t n) {
  if (var == nullptr) return;
  if (var->type != ValueType::Integer) {
    set_special(var, n);
    return;
  }
  var->flags &= static_cast<uint16_t>(~kValueOwned);
  value_set_number(*var, n);
}

// Whether c ends a run of plain characters: a line end, a tab or a NUL, the
// three of them below every character that prints.
inline bool ends_run(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u <= '\n' && (u == '\n' || u == '\t' || u == '\0');
}

// Whether one of the eight bytes of w is below 11 (a line end, a tab and a
// NUL are; so are a few control characters, which are then looked at one by
// one).
inline bool has_byte_below_11(uint64_t w) {
  return ((w - 0x0B0B0B0B0B0B0B0BULL) & ~w & 0x8080808080808080ULL) != 0;
}

// The end of the run of plain characters that starts at data[from], looked
// for up to limit: eight characters at a time while none of them may end
// it, the last eight (overlapping those already seen) at once.
inline std::size_t run_end(const char* data, std::size_t from, std::size_t limit) {
  std::size_t end = from;
  uint64_t w;
  while (limit - end >= 8) {
    std::memcpy(&w, data + end, 8);
    if (has_byte_below_11(w)) break;
    end += 8;
  }
  if (end < limit && limit - from >= 8 && limit - end < 8) {
    std::memcpy(&w, data + limit - 8, 8);
    if (!has_byte_below_11(w)) return limit;
  }
  while (end < limit && !ends_run(data[end])) ++end;
  return end;
}

}  // namespace plain_run
