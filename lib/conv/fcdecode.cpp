// fcdecode: decodes a 796-byte country data file record into a country set.
// Returns 0, or -1 when the record is short or a text field lacks its
// terminator (such a record is refused rather than read past its fields).
//
// Record layout (little-endian 16-bit numbers; texts NUL-terminated and
// shorter than their width). Stored in files: do not change.
//   offset  width    field
//        0     10    country code (primary key)
//       10     40    date format
//       50     40    time format
//       90     50    money picture
//      140     50    real picture
//      190     10    boolean words
//      200     50    integer picture
//      250      4    currency sign
//      254      1    decimal point
//      255      1    thousands separator
//      256      2    money scale
//      258      2    date order
//      260  12x20    month names
//      500  12x 4    short month names
//      548   7x20    day names
//      688   7x 4    short day names
//      716   4x20    clock words
#include "conv/conv.h"

#include <cstring>

namespace conv {
namespace {

bool text(const unsigned char* rec, size_t off, size_t width, char* out) {
  if (std::memchr(rec + off, '\0', width) == nullptr) return false;
  std::memcpy(out, rec + off, width);
  return true;
}

bool list(const unsigned char* rec, size_t off, size_t width, size_t count,
          char* out) {
  for (size_t i = 0; i < count; ++i)
    if (!text(rec, off + i * width, width, out + i * width)) return false;
  return true;
}

int16_t word(const unsigned char* rec, size_t off) {
  return static_cast<int16_t>(rec[off] | (rec[off + 1] << 8));
}

}  // namespace

int fcdecode(const unsigned char* rec, size_t length, CountryFormat* out) {
  static_assert(sizeof(CountryFormat) == kCountryRecordSize,
                "CountryFormat mirrors the country record");
  if (rec == nullptr || out == nullptr || length < kCountryRecordSize)
    return -1;
  CountryFormat f{};
  bool ok = text(rec, 0, 10, f.code) && text(rec, 10, 40, f.date) &&
            text(rec, 50, 40, f.time) && text(rec, 90, 50, f.money) &&
            text(rec, 140, 50, f.real) && text(rec, 190, 10, f.boolw) &&
            text(rec, 200, 50, f.integer) && text(rec, 250, 4, f.currency) &&
            list(rec, 260, 20, 12, &f.months[0][0]) &&
            list(rec, 500, 4, 12, &f.monabbr[0][0]) &&
            list(rec, 548, 20, 7, &f.days[0][0]) &&
            list(rec, 688, 4, 7, &f.dayabbr[0][0]) &&
            list(rec, 716, 20, 4, &f.clock[0][0]);
  if (!ok) return -1;
  f.point = static_cast<char>(rec[254]);
  f.thousands = static_cast<char>(rec[255]);
  f.scale = word(rec, 256);
  f.dateorder = word(rec, 258);
  *out = f;
  return 0;
}

}  // namespace conv
