// field_codec: decode and encode stored numbers.
#include "values/field_codec.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "values/value_access.h"

namespace {

// Starts at the highest byte and shifts down: bytes 34 12 (hex) give 0x12, then 0x1234. n may be
// at most 4, and short values come back without sign extension.
uint32_t get_le(const unsigned char* p, int n) {
  uint32_t x = 0;
  for (int i = n - 1; i >= 0; --i) x = (x << 8) | p[i];
  return x;
}

// Bits above n bytes are dropped: 0x12345 in two bytes is stored as 45 23.
void put_le(unsigned char* p, int n, uint32_t x) {
  for (int i = 0; i < n; ++i, x >>= 8) p[i] = static_cast<unsigned char>(x);
}

double get_double(const unsigned char* p) {
  // Joining two halves by shifts makes the result independent of the host's byte order, and memcpy
  // avoids alignment and aliasing trouble.
  uint64_t bits = static_cast<uint64_t>(get_le(p + 4, 4)) << 32 | get_le(p, 4);
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

void put_double(unsigned char* p, double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  put_le(p, 4, static_cast<uint32_t>(bits));
  put_le(p + 4, 4, static_cast<uint32_t>(bits >> 32));
}

float get_single(const unsigned char* p) {
  uint32_t bits = get_le(p, 4);
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The range is tested before the cast because converting a double outside float's range is
// undefined. NaN fails both tests and is cast as it is.
void put_single(unsigned char* p, double wide) {
  // Out of the single range the nearest single is an infinity.
  float x = wide > FLT_MAX ? HUGE_VALF : wide < -FLT_MAX ? -HUGE_VALF : static_cast<float>(wide);
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  put_le(p, 4, bits);
}

}  // namespace

double decode_field_number(int type, int size, const unsigned char* p) {
  switch (type) {
    case ValueType::Integer:
    case ValueType::LongInteger:
      // The cast restores the sign: bytes FF FF read as 65535 and become -1.
      if (size == 2) return static_cast<int16_t>(get_le(p, 2));
      if (size == 4) return static_cast<int32_t>(get_le(p, 4));
      return 0.0;
    case ValueType::Real:
    case ValueType::Money:
      if (size == 8) return get_double(p);
      if (size == 4) return get_single(p);
      return 0.0;
    case ValueType::Date:
    case ValueType::Time:
      return size == 4 ? static_cast<int32_t>(get_le(p, 4)) : 0.0;
    case ValueType::Boolean:
      return size == 1 ? static_cast<signed char>(p[0]) : 0.0;
    default:
      return 0.0;
  }
}

void encode_field_number(int type, int size, const Value& v, unsigned char* p) {
  switch (type) {
    case ValueType::Integer:
    case ValueType::LongInteger:
      // A size of 2 keeps only the low 16 bits, so 70000 is stored as 4464.
      if (size == 2 || size == 4) put_le(p, size, static_cast<uint32_t>(value_as_long(v)));
      break;
    case ValueType::Real:
    case ValueType::Money: {
      // Money is stored scaled: a plain 3 is written as 300 when S = 100.
      double x = type == ValueType::Money ? value_as_money(v) : value_as_real(v);
      if (size == 8) put_double(p, x);
      if (size == 4) put_single(p, x);
      break;
    }
    case ValueType::Date:
      if (size == 4) put_le(p, 4, static_cast<uint32_t>(value_as_date(v)));
      break;
    case ValueType::Time:
      if (size == 4) put_le(p, 4, static_cast<uint32_t>(value_as_time(v)));
      break;
    case ValueType::Boolean:
      if (size == 1) p[0] = static_cast<unsigned char>(value_as_boolean(v));
      break;
    default:
      break;
  }
}
