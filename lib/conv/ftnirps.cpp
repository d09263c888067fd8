// ftnirps: the library's small formatter for messages and fixed layouts.
// Directives: "%" [-] [0] [width] then c (a character), s (a text), d (an
// int, taken as 16-bit signed) or ld (a long, taken as 32-bit signed); any
// other character after the flags and width is written as it is, so "%%"
// writes "%". Numbers are padded on the left to the width (zeros after the
// sign with 0, else blanks; "-" does not apply to them); texts are padded
// on the left, or on the right with "-". Nothing is cut to the width.
// Writes at most size - 1 characters and a NUL. Returns the length, or -3
// when the text did not fit (what fitted is kept, terminated).
#include "conv/conv.h"
#include "conv/convint.h"

#include <cstdarg>

namespace conv {

int ftnirps(char* buf, size_t size, const char* format, ...) {
  if (buf == nullptr || size == 0) return -3;
  const int cap = size - 1 > 0x7fffffff ? 0x7fffffff : static_cast<int>(size - 1);
  detail::Out o{buf, cap};
  if (format == nullptr) return o.finish();
  va_list ap;
  va_start(ap, format);
  bool ok = true;
  for (const char* f = format; ok && *f != '\0'; ++f) {
    if (*f != '%') {
      ok = o.put(*f);
      continue;
    }
    ++f;
    bool left = false, zero = false;
    if (*f == '-') {
      left = true;
      ++f;
    }
    if (*f == '0') {
      zero = true;
      ++f;
    }
    long width = 0;
    while (detail::is_digit(*f)) {
      if (width < 1000000) width = width * 10 + (*f - '0');
      ++f;
    }
    if (*f == '\0') break;
    if (*f == 'c') {
      ok = o.put(static_cast<char>(va_arg(ap, int)));
    } else if (*f == 's') {
      const char* s = va_arg(ap, const char*);
      if (s == nullptr) s = "";
      const long n = static_cast<long>(std::strlen(s));
      for (long i = n; ok && !left && i < width; ++i) ok = o.put(' ');
      ok = ok && o.puts(s);
      for (long i = n; ok && left && i < width; ++i) ok = o.put(' ');
    } else if (*f == 'd') {
      ok = o.num(static_cast<int16_t>(va_arg(ap, int)), static_cast<int>(width), zero);
    } else if (*f == 'l' && f[1] == 'd') {
      ++f;
      ok = o.num(static_cast<int32_t>(va_arg(ap, long)), static_cast<int>(width), zero);
    } else {
      ok = o.put(*f);
    }
  }
  va_end(ap);
  o.finish();
  return ok ? o.len : -3;
}

}  // namespace conv
