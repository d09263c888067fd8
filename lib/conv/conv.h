// conv: typed text conversions. Country settings, number pictures and the
// small formatter, values as text and text as values.
//
// Results. Every full conversion returns a length (0 or more) or one of:
//   -2  no country set has that code (fcountry only)
//   -3  the output size is wrong, or the result does not fit it
//   -4  the pattern, picture or words are unusable
//   -5  the value is impossible (no such date or time, neither word)
//   -6  the text contradicts itself
//   -7  the text does not have the form of the pattern
// On failure the content of an output buffer is undefined, but nothing is
// ever written outside it.
//
// Buffer sizes. Two conventions, fixed per routine:
//   - datetoa, timetoa, booltoa: `size` is the largest number of characters
//     of the text; the buffer must hold size + 1 bytes.
//   - fmtnum, longtoa, moneytoa, realtoa (picture and exponent forms),
//     fscannum, ftnirps: `size` is the buffer's size in bytes, the
//     terminating NUL included (at most size - 1 characters).
//
// Lifetimes. Results kept in static areas of the library:
//   - the text and list country accessors (fcdate ... fcclock) share one
//     result area: a result stays valid until the next call of any of them;
//   - fmtfield's result stays valid until the next call of fmtfield;
//   - each one-argument value-to-text form (datetoa(date), ...) has its own
//     buffer, valid until the next call of the same form.
// The library never hands out its own pictures or patterns by reference;
// its routines copy what they need, so passing the result of an accessor or
// of fmtfield as a pattern to any routine here is safe.
//
// Dates and times. A date number counts days: 1 is 1 January 1800 (a
// Wednesday); 0 or less means no date. A time number is seconds since
// midnight plus one: 1 is 00:00:00, 86400 is 23:59:59, 0 means no time.
// Money is a double holding a count of money units; a unit is 10 to the
// power minus the country's money scale (scale 2: 1234 is 12.34).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace conv {

// ---- country settings ------------------------------------------------------

// One country's settings. The layout is that of the 796-byte record of the
// country data file (the text fields hold NUL-terminated text shorter than
// their width), so a record decodes field by field into this structure.
struct CountryFormat {
  char code[10];           // the key by which the set is chosen
  char date[40];           // date pattern of datetoa and atodate
  char time[40];           // time pattern of timetoa and atotime
  char money[50];          // number picture for money
  char real[50];           // number picture for reals
  char boolw[10];          // true word ";" false word
  char integer[50];        // number picture for integers
  char currency[4];        // what a "$" in a picture stands for
  char point;              // decimal point
  char thousands;          // digit-group separator
  int16_t scale;           // decimal places of the money unit
  int16_t dateorder;       // free-form dates: 0 m-d-y, 1 d-m-y, 2 y-m-d
  char months[12][20];     // January first
  char monabbr[12][4];
  char days[7][20];        // Sunday first
  char dayabbr[7][4];
  char clock[4][20];       // before noon, after noon, noon, midnight
};

constexpr size_t kCountryRecordSize = 796;  // stored in files: do not change

// Selects the current set for `code` (null or empty: the COUNTRY environment
// variable, else "01"). A code that starts with a digit is looked up among
// the built-in sets ("01", "39"), any other in the country data file.
// Returns 0, or -2 when no set has the code (the current set is kept).
int fcountry(const char* code);

// Forgets the selection: built-in set 1 becomes current and the next
// accessor call selects again. For tests and for a caller that starts over.
void fcreset();

// Finds the set with `code` and copies it to `out`: 0 when found, -2 if not.
// This is the one place that knows where country sets come from.
int fcload(const char* code, CountryFormat* out);

// Decodes a 796-byte country record into `out`. Returns 0, or -1 when the
// record is too short or a text field lacks its terminator.
int fcdecode(const unsigned char* record, size_t length, CountryFormat* out);

// Accessors: each selects first when no selection has succeeded yet.
// Texts and lists live in one shared result area (see Lifetimes above).
const char* fcdate();
const char* fctime();
const char* fcmoney();
const char* fcreal();
const char* fcbool();
const char* fclong();
const char* fccurrency();
char fcpoint();
// The set's number pictures in place (no copy, not in the result area),
// valid until the set changes; the number writers know them by address and
// read their sub-fields once per set.
const char* fcrealpic();
const char* fcmoneypic();
const char* fclongpic();
char fcthousands();
int16_t fcscale();
int16_t fcdateorder();
const char* const* fcmonths();   // 12 texts
const char* const* fcmonabbr();  // 12 texts
const char* const* fcdays();     // 7 texts
const char* const* fcdayabbr();  // 7 texts
const char* const* fcclock();    // 4 texts

// ---- pictures and the small formatter --------------------------------------

// Formats the number 0.DIGITS x 10^decpos (sign separate) by one picture
// sub-field into buf (size counts the NUL). precision -1: the picture
// decides; n >= 0: exactly n decimals. Returns the length, -3 or -4.
int fmtnum(const char* picture, char* buf, int size, const char* digits,
           int decpos, int negative, int precision);

// Reads a number laid out by `picture` (sub-fields 1, 2, 3 in turn, then
// free form) into out as digits with at most one "." (size counts the NUL).
// Sets *negative. Returns the characters of text used, -3 or -7.
int fscannum(const char* text, const char* picture, char* out, int size,
             int* negative, bool point_allowed);

// The n-th (from 1) ";"-separated sub-field of text, in a static area
// (valid until the next call), or nullptr when missing, empty or longer
// than 51 characters. "\;" stands for ";" within a sub-field.
const char* fmtfield(const char* text, int n);

// Leading characters of text that equal those of word (A-Z compared as
// a-z); stops at the end of the word, a blank in the text or a difference.
int fmtmatch(const char* text, const char* word);

// The library's small formatter: %[-][0][width] then c, s, d (an int taken
// as 16-bit), ld (a long taken as 32-bit); any other character after the
// flags is written as it is ("%%" writes "%"). Writes at most size - 1
// characters and the NUL; returns the length, or -3 when the text was cut.
int ftnirps(char* buf, size_t size, const char* format, ...);

// ---- calendar ---------------------------------------------------------------

int32_t mdytodt(int month, int day, int year);  // 0 when not a valid date
int dttomdy(int32_t date, int* month, int* day, int* year);  // 1, or 0
// Local date and time number of a calendar time (seconds since 1970 GMT).
void gmttodt(time_t t, int32_t* date, int32_t* time);

// ---- values as text ----------------------------------------------------------

int datetoa(int32_t date, const char* pattern, char* buf, int size);
int timetoa(int32_t time, const char* pattern, char* buf, int size);
int longtoa(int32_t value, const char* picture, char* buf, int size);
int moneytoa(double value, const char* picture, char* buf, int size,
             int precision);
int realtoa(double value, const char* picture, char* buf, int size,
            int precision);
int booltoa(int value, const char* words, char* buf, int size);

// One-argument forms: the country's format, a static buffer per form.
// Number forms return their text without leading blanks. On failure:
// "0" for longtoa, "" for the others.
const char* datetoa(int32_t date);
const char* timetoa(int32_t time);
const char* longtoa(int32_t value);
const char* moneytoa(double value);
const char* realtoa(double value);
const char* booltoa(int value);

// longtoa by the country's integer picture with the leading blanks left
// out: the length of the text at buf, or longtoa's failure (0 or below).
int longtoa_trimmed(int32_t value, char* buf, int size);

// ---- prepared formats ---------------------------------------------------------

// A number picture read once, for writing many numbers by it: moneytoa and
// longtoa by a prepared picture give what they give by its text. It keeps
// what it read of the text; the text itself may change or go afterwards.
struct NumberFormat {
  bool ready = false;  // numfmt prepared it
  char text[64] = "";  // the picture
  alignas(8) unsigned char subfields[3 * 224];  // what was read of it, by sign
};
// Reads picture into out: 0, or -4 (out not ready) for a picture longer than
// 63 characters, which only its text can format.
int numfmt(const char* picture, NumberFormat* out);

// A date pattern read once, for writing many dates by it: datetoa by a
// prepared pattern gives what it gives by the pattern's text.
struct DateFormat {
  bool ready = false;  // datefmt prepared it
  char text[41] = "";  // the pattern
  bool numeric = false;
  int8_t steps = 0;
  int16_t widest = 0;  // characters of the longest text
  char step[40] = {};
  char literal[40] = {};
  // For a numeric pattern without a two-digit year: the text of a date of a
  // four-digit year, with its plain characters in place, and where each
  // number goes in it.
  bool fixed = false;
  uint8_t length = 0;
  int8_t fields = 0;
  char shape[161] = "";
  char field_step[40] = {};
  uint8_t field_at[40] = {};
};
// Reads pattern into out: 0, or -4 (out not ready) for a pattern longer
// than 40 characters or none.
int datefmt(const char* pattern, DateFormat* out);

int moneytoa(double value, const NumberFormat& picture, char* buf, int size,
             int precision);
int longtoa(int32_t value, const NumberFormat& picture, char* buf, int size);
int datetoa(int32_t date, const DateFormat& pattern, char* buf, int size);

// ---- text as values ----------------------------------------------------------

// Full forms: the characters consumed, or a negative code. The output is
// written only on success (size: 1 for atobool, 4 for atodate and atotime,
// 4 or 2 for atolong, 8 for atomoney and atoreal).
int atobool(const char* text, const char* words, void* out, int size);
int atodate(const char* text, const char* pattern, void* out, int size);
int atotime(const char* text, const char* pattern, void* out, int size);
int atolong(const char* text, const char* picture, void* out, int size);
int atomoney(const char* text, const char* picture, void* out, int size);
int atoreal(const char* text, const char* picture, void* out, int size);

// One-argument forms: the country's format; 0 (or 0.0) on failure.
int atobool(const char* text);
int32_t atodate(const char* text);
int32_t atotime(const char* text);
int32_t atolong(const char* text);
double atomoney(const char* text);  // read with the real picture
double atoreal(const char* text);

}  // namespace conv
