// longtrim: longtoa by the country's integer picture without its leading
// blanks, as report fields print integers. The countries' own integer
// pictures have one simple shape, read once per set, for which the text is
// written straight from the value; any other picture, and any value whose
// digits do not fit, takes longtoa and has its blanks cut.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {
namespace detail {

WholeShape read_whole_shape(const char* pic) {
  WholeShape shape;
  if (pic == nullptr || pic[0] != '-') return shape;
  const size_t length = strnlen(pic, kFieldMax + 1);
  if (length < 2 || length > static_cast<size_t>(kFieldMax) || pic[length - 1] != '0') return shape;
  // From the closing 0 leftwards: positions, and where the commas stand.
  int positions = 0;
  bool commas = false;
  for (size_t i = length - 1; i >= 1; --i) {
    const char c = pic[i];
    if (c == ',') {
      // A comma closes a group of three and has a position on its left.
      if (positions == 0 || positions % 3 != 0 || i == 1 || pic[i - 1] == ',') return shape;
      commas = true;
      continue;
    }
    if (c != (i == length - 1 ? '0' : '#')) return shape;
    ++positions;
  }
  if (commas) {
    // Every group of three with a position left of it is closed by a comma.
    int seen = 0;
    for (size_t i = length - 1; i >= 1; --i) {
      if (pic[i] == ',') continue;
      ++seen;
      if (seen % 3 == 0 && seen < positions && pic[i - 1] != ',') return shape;
    }
  }
  shape.ok = true;
  shape.positions = positions;
  shape.grouped = commas;
  shape.length = static_cast<int>(length);
  return shape;
}

int whole_shape_text(const WholeShape& shape, char thousands, int32_t value, char* buf, int size) {
  if (!shape.ok || buf == nullptr || shape.length > size - 1) return kNotPlain;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The digits from the last, two at a time, at the end of digits.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[10];
  char* d = digits + sizeof digits;
  while (magnitude >= 100) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * magnitude, 2);
  } else {
    *--d = static_cast<char>('0' + magnitude);
  }
  const int n = static_cast<int>(digits + sizeof digits - d);
  if (n > shape.positions) return kNotPlain;
  const bool separate = shape.grouped && thousands != '\0';
  const int length = (value < 0 ? 1 : 0) + n + (separate ? (n - 1) / 3 : 0);
  char* q = buf;
  if (value < 0) *q++ = '-';
  if (!separate) {
    std::memcpy(q, d, static_cast<size_t>(n));
    q[n] = '\0';
    return length;
  }
  for (int i = 0; i < n; ++i) {
    *q++ = d[i];
    const int left = n - 1 - i;  // digits after this one
    if (left > 0 && left % 3 == 0) *q++ = thousands;
  }
  *q = '\0';
  return length;
}

}  // namespace detail

int longtoa_trimmed(int32_t value, char* buf, int size) {
  struct Kept {
    bool read = false;
    uint32_t generation = 0;
    detail::WholeShape shape;
  };
  static Kept kept;
  const CountryFormat& cf = detail::country();
  const uint32_t generation = detail::country_generation();
  if (!kept.read || kept.generation != generation) {
    kept.shape = detail::read_whole_shape(cf.integer);
    kept.read = true;
    kept.generation = generation;
  }
  const int quick = detail::whole_shape_text(kept.shape, cf.thousands, value, buf, size);
  if (quick != detail::kNotPlain) return quick;
  const int n = longtoa(value, cf.integer, buf, size);
  if (n <= 0) return n;
  int blanks = 0;
  while (blanks < n && buf[blanks] == ' ') ++blanks;
  std::memmove(buf, buf + blanks, static_cast<size_t>(n - blanks + 1));
  return n - blanks;
}

}  // namespace conv
