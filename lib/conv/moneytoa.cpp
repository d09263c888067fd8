// moneytoa: writes a money value (a count of money units) by a number
// picture, as currency: 1234 units with money scale 2 print as 12.34.
// Sub-field by sign as for integers. Returns fmtnum's result, or -3 when the
// value is too large or too small to print (size counts the NUL). Also the
// one-argument form with the country's picture, without leading blanks.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int moneytoa(double value, const char* picture, char* buf, int size,
             int precision) {
  detail::SignPicture store;
  const detail::SignPicture* pic;
  // A whole count of units below 10^15 goes straight from the count.
  const double magnitude = value < 0.0 ? -value : value;
  if (precision < 0 && magnitude < 1e15 && magnitude == static_cast<double>(static_cast<int64_t>(magnitude))) {
    pic = &detail::sign_picture(picture, value < 0.0 ? -1 : value != 0.0, &store);
    if (pic->length < 0) return -4;
    if (pic->plain) {
      const int r = detail::fmtnum_whole(pic->text, pic->zones, buf, size, static_cast<uint64_t>(magnitude),
                                         detail::country().scale, value < 0.0 ? 1 : 0);
      if (r != detail::kNotPlain) return r;
    }
  }
  char digits[16];
  int decpos;
  const int count =
      detail::picture_digits(value, picture, &store, &pic, digits, &decpos);
  if (count < 0) return count;
  decpos -= detail::country().scale;
  if (decpos < -15 || decpos > 15) return -3;
  return detail::fmtnum_sign(*pic, buf, size, digits, count, decpos,
                             value < 0.0 ? 1 : 0, precision);
}

const char* moneytoa(double value) {
  static char buf[50];
  return detail::without_blanks(
      moneytoa(value, detail::country().money, buf, sizeof buf, -1), buf, "");
}

}  // namespace conv
