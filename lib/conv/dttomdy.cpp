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
  // A first guess of whole years, corrected by the leap days before it.
  int years = date / 365;
  int days = date % 365;
  if (years > 0) days -= (years - 1) / 4 + (years + 199) / 400 - (years - 1) / 100;
  while (days <= 0) {
    --years;
    days += detail::leap_year(1800 + years) ? 366 : 365;
  }
  const int y = 1800 + years;
  int m = 1;
  while (detail::month_days(y, m) < days) days -= detail::month_days(y, m++);
  *month = m;
  *day = days;
  *year = y;
  return 1;
}

}  // namespace conv
