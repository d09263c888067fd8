// date_time_codes: building dates (90) and times (96) from their parts, and
// taking year, month, day (91 to 93) and hour, minute, second (97 to 99)
// apart. Invalid dates and times give the number 0.
#include "eval/eval_codes.h"
#include "eval/value_stack.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/value_access.h"
#include "values/value_text.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;

void push_integer(int x) { push_value(number_value(ValueType::Integer, x)); }

}  // namespace

// Works on the shared ValueStack, so run_codes writes its local stack top back before the call and
// reloads it afterwards. Each code pops all its operands before pushing one result.
void date_time_code(Runtime& rt, int16_t code) {
  const bool tracing = rt.settings.trace != 0;
  switch (static_cast<Code>(code)) {
    case Code::MakeDate: {
      if (tracing) trace(rt, "TOS := date (TOS-2, TOS-1, TOS)");
      // Operands come off in reverse of the order they were pushed: month, day, year went on, so
      // year is on top. Swapping these pops would mix up the parts.
      const int year = value_as_int(pop_value());
      const int day = value_as_int(pop_value());
      const int month = value_as_int(pop_value());
      push_value(number_value(ValueType::Date, date_from_mdy(month, day, year)));
      break;
    }
    // The three codes share one path: the date is split whole and the code picks the part to push.
    case Code::Year:
    case Code::Month:
    case Code::Day: {
      const char* text = code == static_cast<int16_t>(Code::Year)    ? "TOS := year (TOS)"
                         : code == static_cast<int16_t>(Code::Month) ? "TOS := month (TOS)"
                                                                     : "TOS := day (TOS)";
      if (tracing) trace(rt, "%s", text);
      int month, day, year;
      date_to_mdy(value_as_date(pop_value()), &month, &day, &year);
      push_integer(code == static_cast<int16_t>(Code::Year)    ? year
                   : code == static_cast<int16_t>(Code::Month) ? month
                                                               : day);
      break;
    }
    case Code::MakeTime: {
      if (tracing) trace(rt, "TOS := time (TOS-2, TOS-1, TOS)");
      const int seconds = value_as_int(pop_value());
      const int minutes = value_as_int(pop_value());
      const int hours = value_as_int(pop_value());
      // A time is stored as seconds since midnight plus 1, which keeps 0 free for an invalid time:
      // midnight is 1, 13:05:09 is 47110 and 23:59:59 is 86400. A part out of range leaves the 0.
      int32_t t = 0;
      if (hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59)
        t = hours * 3600 + minutes * 60 + seconds + 1;
      push_value(number_value(ValueType::Time, t));
      break;
    }
    // Takes Hour and Minute; any other code is handled as Second.
    default: {
      const char* text = code == static_cast<int16_t>(Code::Hour)     ? "TOS := hour (TOS)"
                         : code == static_cast<int16_t>(Code::Minute) ? "TOS := minute (TOS)"
                                                                      : "TOS := second (TOS)";
      if (tracing) trace(rt, "%s", text);
      // Takes off the 1 that MakeTime adds: 47110 becomes 47109, giving 13, 5 and 9.
      const int32_t s = value_as_time(pop_value()) - 1;
      int hour = 0, minute = 0, second = 0;
      // An invalid time 0 is now -1 and fails this test, so its parts are all 0, the same as
      // midnight's.
      if (s >= 0 && s < kSecondsPerDay) {
        hour = s / 3600;
        minute = s % 3600 / 60;
        second = s % 60;
      }
      push_integer(code == static_cast<int16_t>(Code::Hour)     ? hour
                   : code == static_cast<int16_t>(Code::Minute) ? minute
                                                                : second);
      break;
    }
  }
}
