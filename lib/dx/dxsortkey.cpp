// dxsortkey: sort keys of index entries. Each value becomes bytes that sort
// unsigned, most significant first:
//   char     each byte with its sign flipped, up to the first zero byte;
//            blanks after it (a char field ends at a zero byte or in blanks)
//   string   the bytes up to and including the first zero, zeros after it
//   integers the number with its sign bit flipped, big-endian
//   reals    the IEEE bits, all flipped for negatives, the sign flipped
//            otherwise; -0 as +0
//   boolean  the first byte with its sign flipped
// The parts that the comparison ignores (other field types, bytes past the
// compared width) give no bytes at all.
#include "dx/dxsortkey.h"

#include <cmath>
#include <cstring>

namespace dx {
namespace {

// Bytes of the sort key of one value of the type, len bytes long.
int value_size(int type, int len) {
  switch (type) {
    case 1:
    case 7:
      return len;
    case 2:
    case 4:
    case 8:
    case 9:
      return len == 2 ? 2 : (len >= 4 ? 4 : (len == 1 ? 1 : 0));
    case 3:
    case 5:
      return len == 4 ? 4 : (len >= 8 ? 8 : 0);
    case 6:
      return len >= 1 ? 1 : 0;
    default:
      return 0;
  }
}

void put_be(uint8_t* out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

// Writes one value's sort key; returns its size, -1 for a real that is not
// a number.
int value_key(int type, const uint8_t* v, int len, uint8_t* out) {
  switch (type) {
    case 1: {
      int i = 0;
      for (; i < len && v[i] != 0; ++i) out[i] = static_cast<uint8_t>(v[i] ^ 0x80);
      for (; i < len; ++i) out[i] = ' ' ^ 0x80;
      return len;
    }
    case 7: {
      int i = 0;
      for (; i < len; ++i) {
        out[i] = v[i];
        if (v[i] == 0) break;
      }
      if (i < len) std::memset(out + i, 0, static_cast<size_t>(len - i));
      return len;
    }
    case 2:
    case 4:
    case 8:
    case 9:
      if (len == 2) {
        put_be(out, static_cast<uint16_t>(get16(v)) ^ 0x8000u, 2);
        return 2;
      }
      if (len >= 4) {
        put_be(out, static_cast<uint32_t>(get32(v)) ^ 0x80000000u, 4);
        return 4;
      }
      if (len == 1) {
        out[0] = static_cast<uint8_t>(v[0] ^ 0x80);
        return 1;
      }
      return 0;
    case 3:
    case 5:
      if (len == 4) {
        float x;
        std::memcpy(&x, v, 4);
        if (std::isnan(x)) return -1;
        if (x == 0) x = 0;
        uint32_t u;
        std::memcpy(&u, &x, 4);
        u = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
        put_be(out, u, 4);
        return 4;
      }
      if (len >= 8) {
        double x;
        std::memcpy(&x, v, 8);
        if (std::isnan(x)) return -1;
        if (x == 0) x = 0;
        uint64_t u;
        std::memcpy(&u, &x, 8);
        u = (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
        put_be(out, u, 8);
        return 8;
      }
      return 0;
    case 6:
      if (len < 1) return 0;
      out[0] = static_cast<uint8_t>(v[0] ^ 0x80);
      return 1;
    default:
      return 0;
  }
}

bool elementwise(const Part& p) { return p.count > 1 && p.size > 0 && p.count * p.size <= p.length; }

}  // namespace

int sort_key_size(const Tree& t) {
  int n = 4;
  for (int p = 0; p < t.nparts; ++p) {
    const Part& part = t.parts[p];
    n += elementwise(part) ? part.count * value_size(part.type, part.size) : value_size(part.type, part.length);
  }
  return n;
}

bool sort_key(const Tree& t, const uint8_t* entry, uint8_t* out) {
  int at = 4;
  for (int p = 0; p < t.nparts; ++p) {
    const Part& part = t.parts[p];
    if (elementwise(part)) {
      for (int e = 0; e < part.count; ++e) {
        int n = value_key(part.type, entry + at + e * part.size, part.size, out);
        if (n < 0) return false;
        out += n;
      }
    } else {
      int n = value_key(part.type, entry + at, part.length, out);
      if (n < 0) return false;
      out += n;
    }
    at += part.length;
  }
  put_be(out, static_cast<uint32_t>(entry_recno(entry)) ^ 0x80000000u, 4);
  return true;
}

}  // namespace dx
