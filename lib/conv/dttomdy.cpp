// dttomdy: splits a date number into month, day and year. Returns 1, or 0
// (and all three 0) for a date number of 0 or less. Works for every
// positive date number, far beyond 2099.
//
// The count is taken in 400-year eras of 146097 days, each starting on
// 1 March so that the leap day ends its year: the day of the era gives the
// year of the era, then the day of that (March-based) year the month.
#include "conv/conv.h"

namespace conv {
namespace {

// Days from 1 March of the year 0 (proleptic Gregorian) to 31 December 1799.
// Every positive date number plus this fits in 32 unsigned bits.
constexpr uint32_t kEpoch = 657376;

}  // namespace

int dttomdy(int32_t date, int* month, int* day, int* year) {
  if (date <= 0) {
    *month = *day = *year = 0;
    return 0;
  }
  const uint32_t z = static_cast<uint32_t>(date) + kEpoch;
  const uint32_t era = z / 146097;
  const uint32_t doe = z - era * 146097;                                // 0 .. 146096
  const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0 .. 399
  const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);         // 0 .. 365
  const uint32_t mp = (5 * doy + 2) / 153;                              // 0 = March
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = m;
  *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));  // < 2^23
  return 1;
}

}  // namespace conv
