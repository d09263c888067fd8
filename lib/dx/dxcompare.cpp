// dxcompare: the order of index entries: key parts by field type, then the
// record numbers as signed 32-bit numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "d/d.h"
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
      if (len >= 8 && len <= 16) {
        // Fields of the same bytes are equal: told without a call, from
        // the first and the last eight bytes.
        uint64_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 8);
        std::memcpy(&y0, b, 8);
        std::memcpy(&x1, a + len - 8, 8);
        std::memcpy(&y1, b + len - 8, 8);
        if (((x0 ^ y0) | (x1 ^ y1)) == 0) return 0;
      }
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

// The order of two entries by nparts key parts, part_at(p) giving part p
// as a Part.
template <typename PartAt>
int compare_by(int nparts, PartAt part_at, const uint8_t* a, const uint8_t* b, bool with_recno) {
  int at = 4;
  for (int p = 0; p < nparts; ++p) {
    decltype(auto) part = part_at(p);
    const int len = part.length;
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

}  // namespace

int compare(const Tree& t, const uint8_t* a, const uint8_t* b, bool with_recno) {
  return compare_by(t.nparts, [&](int p) -> const Part& { return t.parts[p]; }, a, b, with_recno);
}

int compare_parts(const KeyPart* parts, int nparts, const uint8_t* a, const uint8_t* b, bool with_recno) {
  // Read as a Tree holds them (view_of), so that both orders are one.
  if (nparts > kMaxParts) nparts = kMaxParts;
  return compare_by(
      nparts,
      [&](int p) {
        const KeyPart& k = parts[p];
        Part q;
        q.length = static_cast<int16_t>(k.length);
        q.offset = static_cast<int16_t>(k.offset);
        q.type = static_cast<int16_t>(k.type);
        q.count = static_cast<int16_t>(k.element_count);
        q.size = static_cast<int16_t>(k.element_size);
        return q;
      },
      a, b, with_recno);
}

namespace {

// The binary search of a node, with cmp(entry) comparing the sought entry
// with one of the node's.
template <typename Cmp>
bool search_with(const Node& n, int* r, Cmp cmp) {
  // The node's geometry in locals: the compiler cannot know that cmp
  // leaves the Node alone, and would read it again at every step.
  const uint8_t* const first = n.entry(0);
  const int esize = n.esize;
  int lo = 1, hi = n.count();
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = cmp(first + static_cast<ptrdiff_t>(esize) * (mid - 1));
    if (c <= 0) hi = mid - 1;
    if (c >= 0) lo = mid + 1;
  }
  *r = hi;
  return lo - hi > 1;
}

// Keys of one value of a common kind compare without walking the parts:
// the sought entry's number is read once, not at every step.
enum class Shape { kGeneral, kShort, kLong, kChar };

Shape shape_of(const Tree& t) {
  if (t.nparts != 1) return Shape::kGeneral;
  const Part& p = t.parts[0];
  if (p.count > 1 && p.size > 0 && p.count * p.size <= p.length) return Shape::kGeneral;  // by element
  switch (p.type) {
    case 1:
      return Shape::kChar;
    case 2:
    case 4:
    case 8:
    case 9:
      return p.length == 2 ? Shape::kShort : p.length >= 4 ? Shape::kLong : Shape::kGeneral;
    default:
      return Shape::kGeneral;
  }
}

}  // namespace

bool search_node(const Tree& t, const Node& n, const uint8_t* x, int* r) {
  const int32_t xr = entry_recno(x);
  switch (shape_of(t)) {
    case Shape::kLong: {
      const int32_t xv = get32(x + 4);
      return search_with(n, r, [&](const uint8_t* e) {
        const int32_t ev = get32(e + 4);
        return xv != ev ? (xv < ev ? -1 : 1) : sign(xr, entry_recno(e));
      });
    }
    case Shape::kShort: {
      const int16_t xv = get16(x + 4);
      return search_with(n, r, [&](const uint8_t* e) {
        const int16_t ev = get16(e + 4);
        return xv != ev ? (xv < ev ? -1 : 1) : sign(xr, entry_recno(e));
      });
    }
    case Shape::kChar: {
      const int len = t.parts[0].length;
      const char* xk = reinterpret_cast<const char*>(x + 4);
      return search_with(n, r, [&](const uint8_t* e) {
        const int c = strbcmp(xk, reinterpret_cast<const char*>(e + 4), len);
        return c != 0 ? c : sign(xr, entry_recno(e));
      });
    }
    case Shape::kGeneral:
      break;
  }
  return search_with(n, r, [&](const uint8_t* e) { return compare(t, x, e, true); });
}

}  // namespace dx
