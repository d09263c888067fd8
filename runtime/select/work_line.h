// work_line: the one line of the work file that SELECT writes for each
// selected record, in reading order:
//
//   KEY^KEY^...^KEY^^RECORD\n
//
// one text per sort key, each followed by "^", then "^", the record number
// in decimal and a line end. The record number is last, so a reader takes
// the number after the last "^", and the keys are the "^"-separated fields
// 0, 1, ... that the sort command compares. Key texts by the type of the
// key's value (read from the field's other value, which holds the record
// just read, or the element of it for a key with a subscript):
//   char      the text up to its width, trailing blanks stripped, then
//             blank-padded to the width (Esize)
//   string    the text, blank-padded to the width; a longer text whole
//   integer, long integer, date, time   the number truncated to 32 bits
//   real      the number in plain form: sign, digits, decimal point
//   money     the amount in plain form (no currency sign or separators)
//   boolean   the first character of the country's yes or no word
//   no value  an empty field: nothing before its "^" (a parameter key,
//             which has no record value, too)
// A line end, carriage return or "^" inside a key text is written as a
// blank, so each key stays in its own field and each record on one line.
#pragma once

#include <cstdint>
#include <string>

#include "values/value.h"

struct ReportImage;
struct SortKeyList;

// Appends the line of the record in FILE entry file's other values. Given
// the record's bytes (buffer A, just read), the keys that are the file's
// own fields are read from them instead, which gives the same line without
// loading the record's fields first; only where work_line_reads_record.
void append_work_line(const ReportImage& image, int file, const SortKeyList& keys, int32_t record,
                      std::string& line, const char* bytes = nullptr);

// Whether every key that is one of the file's own fields is a plain field
// (no array, no subscript) of its field list that lies within its record,
// so that its key text can be read from the record's bytes.
bool work_line_reads_record(const ReportImage& image, int file, const SortKeyList& keys);

// The key text of one value, without its "^"; false for a value of no
// type. width is the field's Esize; bounded says the text lies in a record
// buffer and ends at the width at the latest.
bool append_key_text(const Value& v, int width, bool bounded, std::string& out);

// A number in plain positional form, shortest that reads back the same
// (no exponent, no trailing decimal point); 0 for NaN and infinities.
void append_plain_number(double x, std::string& out);
// A scaled money payload as the amount: the decimal point moved left by
// the scale factor (scale 2: 123456 is 1234.56).
void append_plain_money(double scaled, int scale, std::string& out);
