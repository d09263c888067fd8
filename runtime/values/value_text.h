// value_text: the country-dependent text conversions the value layer needs,
// read through the library's one-argument readers and number writers.
#pragma once

#include <cstdint>

int country_money_scale();                 // the country's money scale factor
int32_t text_as_long(const char* text);    // 0 when the text is no integer
double text_as_real(const char* text);     // 0.0 when the text is no number
double text_as_money(const char* text);    // scaled money units; 0.0 on failure
int32_t text_as_date(const char* text);    // date number; 0 when no date
int32_t text_as_time(const char* text);    // time number; 0 when no time
int text_as_boolean(const char* text);     // 1 or 0

// Number in the country's real (money) picture, any precision, into buf of
// size bytes. Returns the length, or a negative code when it does not fit.
int real_as_text(double x, char* buf, int size);
int money_as_text(double scaled, char* buf, int size);

// Integer in the country's integer picture, date and time in the country's
// formats, boolean as the country's yes or no word; same result convention.
int long_as_text(int32_t x, char* buf, int size);
int date_as_text(int32_t date, char* buf, int size);
int time_as_text(int32_t time, char* buf, int size);
int boolean_as_text(int b, char* buf, int size);

int32_t date_from_mdy(int month, int day, int year);  // 0 for an invalid date
void date_to_mdy(int32_t date, int* month, int* day, int* year);

