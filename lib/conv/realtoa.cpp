// realtoa: writes a real by a number picture (sub-field by sign as for
// integers); a value whose decimal point lies more than 15 places from its
// first digit is written in exponent form instead (1.5e20, 1e-20), with the
// country's decimal point. Returns the length, -3 when it does not fit
// (size counts the NUL in both forms) or the value is not finite, -4 for an
// unusable picture. Also the one-argument form with the country's picture,
// without leading blanks.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int realtoa(double value, const char* picture, char* buf, int size,
            int precision) {
  detail::SignPicture store;
  const detail::SignPicture* pic;
  char digits[16];
  int decpos;
  const int count =
      detail::picture_digits(value, picture, &store, &pic, digits, &decpos);
  if (count < 0) return count;
  const int negative = value < 0.0 ? 1 : 0;
  if (decpos >= -15 && decpos <= 15)
    return detail::fmtnum_sign(*pic, buf, size, digits, count, decpos, negative,
                               precision);

  if (buf == nullptr || size < 4) return -3;
  int len = 15;
  while (len > 1 && digits[len - 1] == '0') --len;
  detail::Out o{buf, size - 1};
  bool ok = (!negative || o.put('-')) && o.put(digits[0]);
  if (ok && len > 1) {
    const char point = detail::country().point;
    ok = (point == '\0' || o.put(point));
    for (int i = 1; ok && i < len; ++i) ok = o.put(digits[i]);
  }
  ok = ok && o.put('e') && o.num(decpos - 1, 0, false);
  if (!ok) return -3;
  return o.finish();
}

const char* realtoa(double value) {
  static char buf[50];
  return detail::without_blanks(
      realtoa(value, detail::country().real, buf, sizeof buf, -1), buf, "");
}

}  // namespace conv
