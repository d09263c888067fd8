// longtoa: writes a 32-bit integer by a number picture (sub-field 1 for
// positive values, 2 for negative, 3 for zero, each falling back to 1).
// Returns fmtnum's result: the length, -3 or -4 (size counts the NUL). Also
// by a prepared picture, and the one-argument form with the country's
// picture, without leading blanks.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {
namespace {

// longtoa by the sub-field picked for the value's sign.
int long_by(const detail::SignPicture& pic, int32_t value, char* buf, int size) {
  if (pic.length < 0) return -4;
  if (pic.plain) {
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    const int r = detail::fmtnum_whole(pic.text, pic.zones, buf, size, magnitude, 0, value < 0 ? 1 : 0);
    if (r != detail::kNotPlain) return r;
  }
  // Digits of the magnitude, taken from the signed value one at a time so
  // that the most negative integer needs no wider type.
  char rev[12], digits[12];
  int n = 0;
  for (int32_t v = value; v != 0; v /= 10) {
    const int r = v % 10;
    rev[n++] = static_cast<char>('0' + (r < 0 ? -r : r));
  }
  for (int i = 0; i < n; ++i) digits[i] = rev[n - 1 - i];
  digits[n] = '\0';
  return detail::fmtnum_sign(pic, buf, size, digits, n, n, value < 0 ? 1 : 0,
                             -1);
}

int sign_of(int32_t value) { return value < 0 ? -1 : value > 0; }

}  // namespace

int longtoa(int32_t value, const char* picture, char* buf, int size) {
  detail::SignPicture store;
  return long_by(detail::sign_picture(picture, sign_of(value), &store), value, buf, size);
}

int longtoa(int32_t value, const NumberFormat& picture, char* buf, int size) {
  if (!picture.ready) return -4;
  return long_by(detail::prepared_sign_picture(picture, sign_of(value)), value, buf, size);
}

const char* longtoa(int32_t value) {
  static char buf[50];
  return detail::without_blanks(
      longtoa(value, detail::country().integer, buf, sizeof buf), buf, "0");
}

}  // namespace conv
