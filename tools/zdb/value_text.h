// value_text: field values as text and text as field values, for zdb's
// dump and load. Every value is written in a form that reads back to the
// same bytes: whole numbers as they are, reals and money as plain decimals
// with the country's decimal point (no exponent, no picture, as many
// digits as the value needs), dates as yyyy-mm-dd. Reading takes those
// forms first and otherwise the current country's formats.
#pragma once

#include <cstdint>
#include <string>

struct FileControlBlock;

namespace zdb {

// Converts one text to a field value of the given type and length at out.
// False with a reason in error when the text does not read as that type.
bool text_to_field(const std::string& text, int type, int length, uint8_t* out, std::string& error);

// The text of a field value of the given type and length.
std::string field_to_text(const uint8_t* in, int type, int length);

// The plain decimal of a double: the fewest digits that read back as the
// same value, no exponent; "inf", "-inf" and "nan" for those values.
// point is the decimal point; shift moves it left by that many places
// (money: the country's money scale).
std::string plain_decimal(double v, char point, int shift = 0);
std::string plain_decimal(float v, char point);

// Reads a plain decimal as plain_decimal writes it (digits with an
// optional sign and one decimal point; or inf, -inf, nan), moving the
// point right by shift places. False when the text has another form.
bool read_plain_decimal(const std::string& text, char point, int shift, double* out);
bool read_plain_decimal(const std::string& text, char point, int shift, float* out);

// A date number as yyyy-mm-dd ("" for no date), and back: false when the
// text is not of that form or names no day.
std::string iso_date(int32_t date);
bool read_iso_date(const std::string& text, int32_t* out);

// The primary key of a whole record of the open file as text: the texts of its parts
// joined by commas.
std::string record_key_text(const FileControlBlock* f, const uint8_t* record);

}  // namespace zdb
