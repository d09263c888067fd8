// moneytoa: writes a money value (a count of money units) by a number
// picture, as currency: 1234 units with money scale 2 print as 12.34.
// Sub-field by sign as for integers. Returns fmtnum's result, or -3 when the
// value is too large or too small to print (size counts the NUL). Also by a
// prepared picture, and the one-argument form with the country's picture,
// without leading blanks.
#include "conv/conv.h"
#include "conv/convint.h"

#include <cmath>

namespace conv {
namespace {

// moneytoa by the sub-field picked for the value's sign.
int money_by(const detail::SignPicture& pic, double value, char* buf, int size, int precision) {
  if (pic.length < 0) return -4;
  const int negative = value < 0.0 ? 1 : 0;
  // A whole count of units below 10^15 goes straight from the count.
  const double magnitude = negative ? -value : value;
  if (precision < 0 && pic.plain && magnitude < 1e15 &&
      magnitude == static_cast<double>(static_cast<int64_t>(magnitude))) {
    const int r = detail::fmtnum_whole(pic.text, pic.zones, buf, size, static_cast<uint64_t>(magnitude),
                                       detail::country().scale, negative);
    if (r != detail::kNotPlain) return r;
  }
  if (!std::isfinite(value)) return -3;
  char digits[16];
  int decpos;
  const int count = detail::counted_digits15(value, digits, &decpos);
  decpos -= detail::country().scale;
  if (decpos < -15 || decpos > 15) return -3;
  return detail::fmtnum_sign(pic, buf, size, digits, count, decpos, negative, precision);
}

int sign_of(double value) { return value < 0.0 ? -1 : value != 0.0; }

}  // namespace

int moneytoa(double value, const char* picture, char* buf, int size,
             int precision) {
  detail::SignPicture store;
  return money_by(detail::sign_picture(picture, sign_of(value), &store), value, buf, size, precision);
}

int moneytoa(double value, const NumberFormat& picture, char* buf, int size,
             int precision) {
  if (!picture.ready) return -4;
  return money_by(detail::prepared_sign_picture(picture, sign_of(value)), value, buf, size, precision);
}

const char* moneytoa(double value) {
  static char buf[50];
  return detail::without_blanks(
      moneytoa(value, detail::country().money, buf, sizeof buf, -1), buf, "");
}

}  // namespace conv
