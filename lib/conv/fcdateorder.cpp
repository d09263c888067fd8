// fcdateorder: the current country's free-form date order: 0 month-day-year, 1 day-month-year, 2 year-month-day.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int16_t fcdateorder() { return detail::country().dateorder; }

}  // namespace conv
