// format_value: one Value as the text of a report field, with an optional
// width (negative: the other justification) and precision; and the USING
// form, which formats by a picture or pattern given by the report.
#pragma once

#include <string_view>

#include "conv/conv.h"
#include "values/value.h"

// The field text holds at most 255 characters; widths beyond are cut to 255.
inline constexpr int kFieldChars = 255;
inline constexpr int kUsingBytes = 200;  // work buffer of the USING conversions

// The field text of v into out (kFieldChars + 1 bytes), NUL-terminated.
// width null means 0, precision null means -1 (none). Returns the length.
int format_value(const Value& v, const Value* width, const Value* precision, char* out);

// format_value with the width and precision read already: width 0 for none,
// precision -1 for none and 0 or more for one (a negative precision reads
// as 0).
int format_field(const Value& v, int width, int precision, char* out);

// format_field of a text value whose text is t, already cut to kFieldChars.
int format_text_field(std::string_view t, int width, int precision, char* out);

// v formatted by the picture or pattern that format reads as text, into buf
// (kUsingBytes bytes) or, for a text value, the value's own text. Empty when
// the conversion fails or v has no printable type.
std::string_view format_using(const Value& v, const Value& format, char* buf);

// format_using with the picture or pattern given as its text.
std::string_view format_using_text(const Value& v, const char* format, char* buf);

// A USING format read once, for formatting many values by it: the number
// picture and the date pattern, each prepared from its text when first used.
struct UsingFormat {
  const char* text = "";  // the format itself; it must stay as it is
  bool number_read = false, date_read = false;
  conv::NumberFormat number;
  conv::DateFormat date;
};

// format_using_text by a prepared format: the same text.
std::string_view format_using_prepared(const Value& v, UsingFormat& f, char* buf);
