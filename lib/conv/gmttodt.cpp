// gmttodt: the local date number and time number of a calendar time
// (seconds since 1 January 1970 GMT), the platform's time zone applied.
// Both are 0 when the time cannot be broken down.
#include "conv/conv.h"

#include <ctime>

namespace conv {

void gmttodt(time_t t, int32_t* date, int32_t* time) {
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr) {
    *date = 0;
    *time = 0;
    return;
  }
  *date = mdytodt(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  // A leap second shows as 59: the time number stops at 23:59:59.
  const int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  *time = tm.tm_hour * 3600 + tm.tm_min * 60 + sec + 1;
}

}  // namespace conv
