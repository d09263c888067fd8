// mdytodt: the date number (1 = 1 January 1800) of a month, day and year,
// or 0 when they do not form a date of the years 1800 to 2099. A year below
// 100 is taken as 19xx.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int32_t mdytodt(int m, int d, int y) {
  if (m < 1 || m > 12) return 0;
  if (y < 100) y += 1900;
  if (y < 1800 || y > 2099) return 0;
  if (d < 1 || d > detail::month_days(y, m)) return 0;
  const int n = y - 1800;
  int32_t date = n * 365 + d;
  if (n > 0) date += (n - 1) / 4 + (n + 199) / 400 - (n - 1) / 100;
  for (int k = 1; k < m; ++k) date += detail::month_days(y, k);
  return date;
}

}  // namespace conv
