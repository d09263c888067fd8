// decimal: a key text read as a decimal number, and the numeric comparison
// of two such numbers, exact for any count of digits.
#include <cstring>

#include "sort_key.h"

namespace zsort {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int compare_digits(const char* a, size_t la, const char* b, size_t lb) {
  int c = std::memcmp(a, b, la < lb ? la : lb);
  if (c != 0) return c;
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// Compares the absolute values.
int compare_magnitudes(const Decimal& a, const Decimal& b) {
  size_t ia = size_t(a.int_end - a.int_begin), ib = size_t(b.int_end - b.int_begin);
  if (ia != ib) return ia < ib ? -1 : 1;
  int c = std::memcmp(a.int_begin, b.int_begin, ia);
  if (c != 0) return c;
  // Trailing zeros are gone, so of two fractions that agree as far as the
  // shorter goes, the longer is the larger.
  return compare_digits(a.frac_begin, size_t(a.frac_end - a.frac_begin), b.frac_begin,
                        size_t(b.frac_end - b.frac_begin));
}

}  // namespace

Decimal read_decimal(const char* p, const char* end) {
  Decimal d;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '-') d.negative = true, ++p;
  while (p < end && *p == '0') ++p;
  d.int_begin = p;
  while (p < end && is_digit(*p)) ++p;
  d.int_end = d.frac_begin = d.frac_end = p;
  if (p < end && *p == '.') {
    d.frac_begin = ++p;
    while (p < end && is_digit(*p)) ++p;
    while (p > d.frac_begin && p[-1] == '0') --p;
    d.frac_end = p;
  }
  if (d.int_begin == d.int_end && d.frac_begin == d.frac_end) d.negative = false;
  return d;
}

int compare_decimals(const Decimal& a, const Decimal& b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int c = compare_magnitudes(a, b);
  return a.negative ? -c : c;
}

}  // namespace zsort
