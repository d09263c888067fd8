// dxcompare: the order of index entries: key parts by field type, then the
// record numbers as signed 32-bit numbers.
#include <cstring>

#include "dx/dx.h"
#include "dx/dxtree.h"

namespace dx {
namespace {

template <typename T>
int sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_value(int type, const uint8_t* a, const uint8_t* b, int len) {
  switch (type) {
    case 1:  // char
      return strbcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), len);
    case 2:  // integer
    case 4:  // date
    case 8:  // time
    case 9:  // integer stored in 4 bytes
      if (len == 2) return sign(get16(a), get16(b));
      if (len >= 4) return sign(get32(a), get32(b));
      return len == 1 ? sign(static_cast<int8_t>(a[0]), static_cast<int8_t>(b[0])) : 0;
    case 3:  // real
    case 5:  // money
      if (len == 4) {
        float x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return sign(x, y);
      }
      if (len >= 8) {
        double x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return sign(x, y);
      }
      return 0;
    case 6:  // boolean
      return len >= 1 ? sign(static_cast<int8_t>(a[0]), static_cast<int8_t>(b[0])) : 0;
    case 7:  // string
      for (int i = 0; i < len; ++i) {
        if (a[i] != b[i]) return a[i] - b[i];
        if (a[i] == 0) break;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int compare(const Tree& t, const uint8_t* a, const uint8_t* b, bool with_recno) {
  int at = 4;
  for (int p = 0; p < t.nparts; ++p) {
    const Part& part = t.parts[p];
    int len = part.length;
    if (part.count > 1 && part.size > 0 && part.count * part.size <= len) {
      for (int e = 0; e < part.count; ++e) {
        int c = compare_value(part.type, a + at + e * part.size, b + at + e * part.size, part.size);
        if (c != 0) return c;
      }
    } else {
      int c = compare_value(part.type, a + at, b + at, len);
      if (c != 0) return c;
    }
    at += len;
  }
  if (!with_recno) return 0;
  return sign(entry_recno(a), entry_recno(b));
}

bool search_node(const Tree& t, const Node& n, const uint8_t* x, int* r) {
  int lo = 1, hi = n.count();
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compare(t, x, n.entry(mid - 1), true);
    if (c <= 0) hi = mid - 1;
    if (c >= 0) lo = mid + 1;
  }
  *r = hi;
  return lo - hi > 1;
}

}  // namespace dx
