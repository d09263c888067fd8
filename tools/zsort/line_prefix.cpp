// line_prefix: the first bytes of a code of a line's keys whose plain byte
// order is the order of compare_lines, so that most comparisons of a sort
// are comparisons of integers.
//
// Each key is coded as one word of a prefix-free code, the words of the keys
// one after another. No word is the start of another word of the same key,
// so comparing codes byte by byte compares the keys in list order; cutting
// the code anywhere (and padding a shorter one with zero bytes) keeps
// "prefix below means line before".
//   text:    each byte as itself, byte 0 as 00 01; then the end 00 00.
//   number:  80 for zero; otherwise C0 for a positive number, 40 for a
//            negative one, then the count of integer digits (one byte below
//            FF, else FF and eight bytes, high first), then the digits as
//            half-bytes (digit + 1), then a half-byte 0 (and 0 to fill the
//            byte). After 40 every byte is inverted, so larger magnitudes
//            come first.
//   descending: the key's whole word inverted.
#include <algorithm>
#include <cstring>

#include "sort_key.h"

namespace zsort {
namespace {

// Keeps the code's bytes from `skip` on, as many as the prefix holds. The
// code from its start (the first prefix of every line) needs no skipping:
// its sink only counts.
template <bool kSkips>
struct Sink {
  uint8_t bytes[kPrefixBytes] = {};
  size_t count = 0;
  size_t skip = 0;
  bool full() const { return count == kPrefixBytes; }
  bool skipping() const { return kSkips && skip > 0; }
  void put(uint8_t b) {
    if (kSkips && skip > 0)
      --skip;
    else if (count < kPrefixBytes)
      bytes[count++] = b;
  }
};

template <class S>
void code_text(S& sink, const FieldSpan& s, uint8_t flip) {
  const char* p = s.begin;
  if (!sink.skipping()) {
    // Up to the first byte 0, each byte is its own code: as many at once as
    // the prefix has room for.
    size_t n = std::min(kPrefixBytes - sink.count, size_t(s.end - p));
    if (const void* zero = std::memchr(p, 0, n)) n = size_t(static_cast<const char*>(zero) - p);
    uint8_t* to = sink.bytes + sink.count;
    if (flip == 0) {
      std::memcpy(to, p, n);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = uint8_t(p[i]) ^ flip;
    }
    sink.count += n;
    p += n;
  }
  for (; p < s.end && !sink.full(); ++p) {
    uint8_t c = uint8_t(*p);
    sink.put(c ^ flip);
    if (c == 0) sink.put(1 ^ flip);
  }
  sink.put(flip);
  sink.put(flip);
}

// Half-bytes in pairs; a last odd one is kept until flush.
template <class S>
struct HalfBytes {
  S& sink;
  uint8_t flip;
  int pending = -1;
  void put(uint8_t h) {
    if (pending < 0) {
      pending = h;
    } else {
      sink.put(uint8_t(pending << 4 | h) ^ flip);
      pending = -1;
    }
  }
  void flush() {
    if (pending >= 0) put(0);
  }
};

template <class S>
void code_number(S& sink, const FieldSpan& s, uint8_t flip) {
  Decimal d = read_decimal(s.begin, s.end);
  if (d.int_begin == d.int_end && d.frac_begin == d.frac_end) {
    sink.put(0x80 ^ flip);
    return;
  }
  sink.put((d.negative ? 0x40 : 0xC0) ^ flip);
  if (d.negative) flip ^= 0xFF;
  uint64_t digits = uint64_t(d.int_end - d.int_begin);
  if (digits < 0xFF) {
    sink.put(uint8_t(digits) ^ flip);
  } else {
    sink.put(0xFF ^ flip);
    for (int shift = 56; shift >= 0; shift -= 8) sink.put(uint8_t(digits >> shift) ^ flip);
  }
  HalfBytes<S> halves{sink, flip};
  for (const char* p = d.int_begin; p < d.int_end && !sink.full(); ++p) halves.put(uint8_t(*p - '0' + 1));
  for (const char* p = d.frac_begin; p < d.frac_end && !sink.full(); ++p) halves.put(uint8_t(*p - '0' + 1));
  halves.put(0);
  halves.flush();
}

uint64_t big_endian(const uint8_t* b) {
  uint64_t v;
  std::memcpy(&v, b, sizeof v);
  return __builtin_bswap64(v);
}

template <bool kSkips>
LinePrefix prefix_of(const char* line, const char* end, const KeyList& keys, size_t skip) {
  Sink<kSkips> sink;
  sink.skip = skip;
  if (keys.empty()) {
    code_text(sink, {line, end}, 0);
  } else {
    FieldCursor fields(line, end);
    for (const SortKey& key : keys) {
      if (sink.full()) break;
      FieldSpan s = fields.field(key.field);
      uint8_t flip = key.reverse ? 0xFF : 0;
      if (key.numeric)
        code_number(sink, s, flip);
      else
        code_text(sink, s, flip);
    }
  }
  LinePrefix p;
  p.whole = !sink.full();
  for (size_t i = 0; i < kPrefixWords; ++i) p.word[i] = big_endian(sink.bytes + 8 * i);
  return p;
}

}  // namespace

LinePrefix line_prefix(const char* line, const char* end, const KeyList& keys, size_t skip) {
  return skip == 0 ? prefix_of<false>(line, end, keys, 0) : prefix_of<true>(line, end, keys, skip);
}

LinePrefix line_prefix_skipping(const char* line, const char* end, const KeyList& keys, size_t skip) {
  return prefix_of<true>(line, end, keys, skip);
}

}  // namespace zsort
