// dttomdy: splits a date number into month, day and year. Returns 1, or 0
// (and all three 0) for a date number of 0 or less. Works for every
// positive date number, far beyond 2099.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int dttomdy(int32_t date, int* month, int* day, int* year) {
  if (date <= 0) {
    *month = *day = *year = 0;
    return 0;
  }
  const detail::Mdy d = detail::split_date(date);
  *month = d.month;
  *day = d.day;
  *year = d.year;
  return 1;
}

}  // namespace conv
