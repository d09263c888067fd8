// Tests of the order of index entries: strbcmp and each field type.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "dx/dx.h"
#include "dx/dxtree.h"

namespace {

// The tables below state only the direction of a result, so its size is folded to -1, 0 or 1
// first.
int sgn(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(Strbcmp, BlanksAndZerosEndTextsAlike) {
  // The texts hold embedded zeros, so len, not a terminator, sets how many bytes are compared.
  // With len 3, "abcd" and "abce" tie because their fourth byte is never reached.
  struct Case {
    const char* a;
    const char* b;
    int len;
    int want;
  } cases[] = {
      {"ab\0\0", "ab  ", 4, 0},  {"ab  ", "ab\0\0", 4, 0}, {"ab\0\0", "ab\0\0", 4, 0},
      {"SMITH   ", "SMITH\0\0\0", 8, 0}, {"abc ", "abd ", 4, -1}, {"abx\0", "ab\0\0", 4, 1},
      {"ab\0\0", "abx\0", 4, -1},  {"ab\0\0", "ab !", 4, -1}, {"abcd", "abce", 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sgn(strbcmp(c.a, c.b, c.len)), c.want) << c.a << "|" << c.b;
  // The deciding byte: c - 32 when it lies in a, 32 - c when in b.
  EXPECT_EQ(strbcmp("abx\0", "ab\0\0", 4), 'x' - 32);
  EXPECT_EQ(strbcmp("ab\0\0", "abx\0", 4), 32 - 'x');
}

// a and b are the raw key bytes without a record number. Each must hold exactly length bytes,
// because the entry size is worked out from length alone.
struct TypeCase {
  const char* what;
  int16_t type, length;
  std::vector<uint8_t> a, b;
  int want;
};

std::vector<uint8_t> le16(int v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// Lowest byte first whatever the host's order: -5 becomes FB FF FF FF.
std::vector<uint8_t> le32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}
std::vector<uint8_t> dbl(double d) {
  std::vector<uint8_t> o(8);
  std::memcpy(o.data(), &d, 8);
  return o;
}
std::vector<uint8_t> flt(float d) {
  std::vector<uint8_t> o(4);
  std::memcpy(o.data(), &d, 4);
  return o;
}
// Pads with zeros and cuts at n, leaving no terminator when s fills the field. txt("SMITH", 8) is
// five letters and three zeros, which type 1 finds equal to blank padding and type 7 does not.
std::vector<uint8_t> txt(const char* s, int n) {
  std::vector<uint8_t> o(n, 0);
  std::memcpy(o.data(), s, std::min<size_t>(std::strlen(s), n));
  return o;
}

TEST(DxCompare, EachTypeInItsOwnOrder) {
  std::vector<TypeCase> cases = {
      {"integer -30000 < 30000", 2, 2, le16(-30000), le16(30000), -1},
      {"long negative", 9, 4, le32(-5), le32(3), -1},
      {"date", 4, 4, le32(70000), le32(69999), 1},
      {"time equal", 8, 4, le32(12), le32(12), 0},
      {"real", 3, 8, dbl(-1.5), dbl(2.0), -1},
      {"real +0 == -0", 3, 8, dbl(0.0), dbl(-0.0), 0},
      {"money", 5, 8, dbl(100.25), dbl(100.24), 1},
      {"real single", 3, 4, flt(1.0f), flt(-1.0f), 1},
      {"boolean signed", 6, 1, {0xFF}, {0x01}, -1},
      {"char blanks", 1, 8, txt("SMITH   ", 8), txt("SMITH", 8), 0},
      {"string blanks differ", 7, 8, txt("SMITH   ", 8), txt("SMITH", 8), 1},
      {"string unsigned", 7, 2, {0xE9, 0}, {0x41, 0}, 1},
      {"string stops after zero", 7, 4, {'a', 0, 'x', 'x'}, {'a', 0, 'y', 'y'}, 0},
      {"unknown type", 12, 2, {1, 2}, {3, 4}, 0},
  };
  for (const auto& c : cases) {
    dx::Tree t;
    t.nparts = 1;
    // The fields of a Part are length, offset, type, element count and element size. The offset
    // counts from the end of the record number, so the first part has 0.
    t.parts[0] = dx::Part{c.length, 0, c.type, 1, c.length};
    t.esize = 4 + c.length;
    // Both entries carry record number 7, so a result other than 0 can come only from the key
    // bytes.
    std::vector<uint8_t> ea = le32(7), eb = le32(7);
    ea.insert(ea.end(), c.a.begin(), c.a.end());
    eb.insert(eb.end(), c.b.begin(), c.b.end());
    EXPECT_EQ(sgn(dx::compare(t, ea.data(), eb.data(), true)), c.want) << c.what;
  }
}

// An entry here is 10 bytes: a 4-byte record number, a 16-bit integer and a 4-byte string. An
// earlier part outranks all that follows: 1 against 2 decides although "zz" and record 9 are the
// larger. Record numbers count only when the keys tie and the last argument is true, and they
// compare signed, so -1 comes before 1.
TEST(DxCompare, PartsInOrderThenRecordNumbers) {
  dx::Tree t;
  t.nparts = 2;
  t.parts[0] = dx::Part{2, 0, 2, 1, 2};
  t.parts[1] = dx::Part{4, 2, 7, 1, 1};
  t.esize = 10;
  auto e = [](int32_t rec, int k, const char* s) {
    std::vector<uint8_t> o = le32(rec);
    auto a = le16(k);
    o.insert(o.end(), a.begin(), a.end());
    auto b = txt(s, 4);
    o.insert(o.end(), b.begin(), b.end());
    return o;
  };
  EXPECT_LT(dx::compare(t, e(9, 1, "zz").data(), e(1, 2, "aa").data(), true), 0);
  EXPECT_LT(dx::compare(t, e(9, 1, "aa").data(), e(1, 1, "ab").data(), true), 0);
  EXPECT_GT(dx::compare(t, e(9, 1, "aa").data(), e(1, 1, "aa").data(), true), 0);
  EXPECT_EQ(dx::compare(t, e(9, 1, "aa").data(), e(1, 1, "aa").data(), false), 0);
  EXPECT_LT(dx::compare(t, e(-1, 1, "aa").data(), e(1, 1, "aa").data(), true), 0);
}

// The first elements tie at 1, so -5 against 7 decides. This holds only if each element is read as
// a signed 16-bit number, since the bytes of -5 are FB FF.
TEST(DxCompare, ArrayPartsCompareElementByElement) {
  dx::Tree t;
  t.nparts = 1;
  t.parts[0] = dx::Part{4, 0, 2, 2, 2};  // two 16-bit integers
  t.esize = 8;
  std::vector<uint8_t> a = le32(1), b = le32(1);
  for (int v : {1, -5}) { auto x = le16(v); a.insert(a.end(), x.begin(), x.end()); }
  for (int v : {1, 7}) { auto x = le16(v); b.insert(b.end(), x.begin(), x.end()); }
  EXPECT_LT(dx::compare(t, a.data(), b.data(), true), 0);
}

// The order read from the file's own key parts is the order of the Tree
// made from them, over every type, arrays, several parts and more parts
// than a Tree takes.
TEST(DxCompare, KeyPartsOfTheFileGiveTheTreesOrder) {
  // The fixed seed repeats the same cases on every run, so a reported round can be reproduced.
  std::mt19937 rnd(41);
  for (int round = 0; round < 3000; ++round) {
    const int nparts = 1 + static_cast<int>(rnd() % 10);
    std::vector<KeyPart> kp;
    dx::Tree t;
    int length = 0;
    for (int p = 0; p < nparts && length < 60; ++p) {
      KeyPart k;
      k.type = static_cast<uint16_t>(rnd() % 11);
      k.element_size = static_cast<uint16_t>(1 << (rnd() % 4));
      k.element_count = static_cast<uint16_t>(1 + rnd() % 3);
      // About one part in four is a byte longer than its elements need, so length and size times
      // count can disagree.
      k.length = static_cast<uint16_t>(k.element_size * k.element_count + (rnd() % 4 == 0 ? 1 : 0));
      k.offset = static_cast<uint16_t>(length);
      length += k.length;
      kp.push_back(k);
      // Parts past kMaxParts stay in kp and still add to length, so the entry has room for them
      // though the Tree does not know them.
      if (t.nparts < dx::kMaxParts) {
        t.parts[t.nparts++] = dx::Part{static_cast<int16_t>(k.length), static_cast<int16_t>(k.offset),
                                       static_cast<int16_t>(k.type), static_cast<int16_t>(k.element_count),
                                       static_cast<int16_t>(k.element_size)};
      }
    }
    t.esize = 4 + length;
    static const uint8_t kBytes[] = {0, 1, ' ', 'a', 0x80, 0xFF, 0x7F, 0x3F};
    std::vector<uint8_t> a(static_cast<size_t>(t.esize) + 8), b;
    for (auto& x : a) x = kBytes[rnd() % sizeof kBytes];
    // Starting from a copy and changing at most two bytes keeps long equal stretches, so later
    // parts and the record number often decide. Changes stay below esize, leaving the 8 spare
    // bytes alike.
    b = a;
    for (int changes = static_cast<int>(rnd() % 3); changes > 0; --changes)
      b[rnd() % static_cast<size_t>(t.esize)] = kBytes[rnd() % sizeof kBytes];
    // A change that falls only in the first four bytes shows up only in the pass with record
    // numbers.
    for (bool with_recno : {false, true}) {
      ASSERT_EQ(sgn(dx::compare_parts(kp.data(), static_cast<int>(kp.size()), a.data(), b.data(), with_recno)),
                sgn(dx::compare(t, a.data(), b.data(), with_recno)))
          << "round " << round;
    }
  }
}

}  // namespace
