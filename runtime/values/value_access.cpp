// value_access: typed accessors over every type code.
#include "values/value_access.h"

#include <cstring>

#include "values/money_scale.h"
#include "values/scratch_text.h"
#include "values/value_env.h"
#include "values/value_text.h"

namespace {

const char* text_of(const Value& v) {
  const char* t = value_text_ref(v);
  return t ? t : "";
}

// Removes the conversion's leading blanks and copies the rest to ScratchText.
const char* number_text(int length, const char* buf) {
  // A negative length means the conversion failed, and buf is then not read.
  if (length < 0) return "";
  const char* p = buf;
  while (*p == ' ') ++p;
  // buf is a local array of the caller, so the text must be copied out; the copy lasts until
  // scratch_reset.
  return scratch_copy(p, std::strlen(p), false);
}

}  // namespace

int16_t value_as_int(const Value& v) {
  if (is_text_type(v.type)) {
    // Going through uint16_t keeps the low 16 bits, so a text reading as 70000 gives 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(text_as_long(text_of(v))));
  }
  return cut_to_16_bits(value_number(v));
}

int32_t value_as_long(const Value& v) {
  if (is_text_type(v.type)) return text_as_long(text_of(v));
  return cut_to_32_bits(value_number(v));
}

double value_as_real(const Value& v) {
  if (is_text_type(v.type)) return text_as_real(text_of(v));
  return value_number(v);
}

int32_t value_as_date(const Value& v) {
  if (is_text_type(v.type)) return text_as_date(text_of(v));
  return cut_to_32_bits(value_number(v));
}

int32_t value_as_time(const Value& v) {
  if (is_text_type(v.type)) return text_as_time(text_of(v));
  return cut_to_32_bits(value_number(v));
}

double value_as_money(const Value& v) {
  if (is_text_type(v.type)) return text_as_money(text_of(v));
  // Already scaled; multiplying again would apply S twice.
  if (v.type == ValueType::Money) return value_number(v);
  return value_number(v) * money_scale();
}

int value_as_boolean(const Value& v) {
  if (is_text_type(v.type)) return text_as_boolean(text_of(v)) ? 1 : 0;
  return value_number(v) != 0.0 ? 1 : 0;
}

// A text is returned as a reference to the Value's own characters, while a number is formatted
// into ScratchText, so the two results have different lifetimes.
const char* value_as_text(const Value& v) {
  if (is_text_type(v.type)) return text_of(v);
  double x = value_number(v);
  if (x == 0.0) x = 0.0;  // negative zero reads as 0, not "-0"
  char buf[128];
  int n = v.type == ValueType::Money ? money_as_text(x, buf, sizeof buf) : real_as_text(x, buf, sizeof buf);
  return number_text(n, buf);
}

void value_set_number(Value& v, int16_t type, double x) {
  // An owned text has to be freed before the type and payload are overwritten, as nothing else
  // here would still point to it. Callers may compute x from that same text, because arguments are
  // evaluated before the call.
  if (is_text_type(v.type) && (v.flags & kValueOwned)) {
    values_free(value_text_ref(v));
  }
  // Cleared so that a later call does not treat the number as an owned text.
  v.flags &= ~kValueOwned;
  v.type = type;
  set_number(v, x);
}

void make_numeric(Value& v) {
  if (is_text_type(v.type)) {
    const char* t = text_of(v);
    int32_t date = text_as_date(t);
    // 0 stands for "not a date" here, so the text goes on to the next reading.
    if (date != 0) {
      value_set_number(v, ValueType::Date, date);
      return;
    }
    // Only a text with a colon is tried as a time; one that yields 0 falls through to real.
    if (std::strchr(t, ':')) {
      int32_t time = text_as_time(t);
      if (time != 0) {
        value_set_number(v, ValueType::Time, time);
        return;
      }
    }
    value_set_number(v, ValueType::Real, text_as_real(t));
  } else if (v.type == ValueType::Money) {
    value_set_number(v, ValueType::Real, value_number(v) / money_scale());
  }
}

// These four convert in place, reading the old payload in full before value_set_number may free
// it.
void make_money(Value& v) { value_set_number(v, ValueType::Money, value_as_money(v)); }
void make_date(Value& v) { value_set_number(v, ValueType::Date, value_as_date(v)); }
void make_time(Value& v) { value_set_number(v, ValueType::Time, value_as_time(v)); }
void make_boolean(Value& v) { value_set_number(v, ValueType::Boolean, value_as_boolean(v)); }

