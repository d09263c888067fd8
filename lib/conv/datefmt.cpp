// datefmt: reads a date pattern once for datetoa by a prepared pattern. A
// pattern made only of number tokens (d dd m mm yy yyyy) and plain
// characters, up to its end or its first ";", is kept as its steps; any
// other (names, backslashes, bad tokens) is formatted from its text.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int datefmt(const char* pattern, DateFormat* out) {
  *out = DateFormat();
  const size_t length = pattern ? strnlen(pattern, sizeof out->text) : 0;
  if (pattern == nullptr || length == sizeof out->text) return -4;
  std::memcpy(out->text, pattern, length + 1);
  out->ready = true;
  // An empty first sub-field is unusable: the text way says so.
  if (pattern[0] == '\0' || pattern[0] == ';') return 0;
  int steps = 0, widest = 0;
  for (const char* p = pattern; *p != '\0' && *p != ';';) {
    const char c = *p;
    detail::DateStep s = detail::DateStep::Char;
    int width = 1;
    if (c == 'd' || c == 'm' || c == 'y') {
      const int n = detail::token_length(p, c, 4);
      p += n;
      if (c == 'y') {
        if (n != 2 && n != 4) return 0;
        s = n == 2 ? detail::DateStep::ShortYear : detail::DateStep::Year;
        width = 7;  // a year below 2^23
      } else {
        if (n > 2) return 0;
        s = c == 'd' ? (n == 2 ? detail::DateStep::Day2 : detail::DateStep::Day)
                     : (n == 2 ? detail::DateStep::Month2 : detail::DateStep::Month);
        width = 2;
      }
    } else if (c == '\\') {
      return 0;
    } else {
      ++p;
    }
    out->literal[steps] = c;
    out->step[steps++] = static_cast<char>(s);
    widest += width;
  }
  out->steps = static_cast<int8_t>(steps);
  out->widest = static_cast<int16_t>(widest);
  out->numeric = true;
  // The shape, when every step has one width for a four-digit year.
  int at = 0, fields = 0;
  for (int i = 0; i < steps; ++i) {
    const auto s = static_cast<detail::DateStep>(out->step[i]);
    if (s == detail::DateStep::ShortYear) return 0;
    if (s == detail::DateStep::Char) {
      out->shape[at++] = out->literal[i];
      continue;
    }
    const int width = s == detail::DateStep::Year ? 4 : 2;
    out->field_step[fields] = out->step[i];
    out->field_at[fields++] = static_cast<uint8_t>(at);
    for (int k = 0; k < width; ++k) out->shape[at++] = '0';
  }
  out->shape[at] = '\0';
  out->length = static_cast<uint8_t>(at);
  out->fields = static_cast<int8_t>(fields);
  out->fixed = true;
  return 0;
}

}  // namespace conv
