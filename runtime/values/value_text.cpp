// value_text: the value layer's text conversions, through the library's
// readers and writers with the current country's formats.
#include "values/value_text.h"

#include "conv/conv.h"

int country_money_scale() { return conv::fcscale(); }

int32_t text_as_long(const char* text) { return conv::atolong(text); }
double text_as_real(const char* text) { return conv::atoreal(text); }
double text_as_money(const char* text) { return conv::atomoney(text); }
int32_t text_as_date(const char* text) { return conv::atodate(text); }
int32_t text_as_time(const char* text) { return conv::atotime(text); }
int text_as_boolean(const char* text) { return conv::atobool(text); }

int real_as_text(double x, char* buf, int size) { return conv::realtoa(x, conv::fcreal(), buf, size, -1); }

int money_as_text(double scaled, char* buf, int size) {
  return conv::moneytoa(scaled, conv::fcmoney(), buf, size, -1);
}

int long_as_text(int32_t x, char* buf, int size) { return conv::longtoa(x, conv::fclong(), buf, size); }

// These three take the largest number of characters; the buffer holds one more.
int date_as_text(int32_t date, char* buf, int size) { return conv::datetoa(date, conv::fcdate(), buf, size - 1); }
int time_as_text(int32_t time, char* buf, int size) { return conv::timetoa(time, conv::fctime(), buf, size - 1); }
int boolean_as_text(int b, char* buf, int size) { return conv::booltoa(b, conv::fcbool(), buf, size - 1); }

int32_t date_from_mdy(int month, int day, int year) { return conv::mdytodt(month, day, year); }

void date_to_mdy(int32_t date, int* month, int* day, int* year) { conv::dttomdy(date, month, day, year); }
