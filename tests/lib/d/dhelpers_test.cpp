// Tests of the byte and text helpers, type sizes, alignment and byte order.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dcoding.h"

namespace {

// Checks the small helpers on tables of inputs and results, without opening a file. strbcpy turns
// text into a fixed-width field, cut or filled with blanks and without a terminator, and strzcpy
// turns such a field back into terminated text. The other tests pin down byte copying and
// clearing, element sizes by type, the rounding of offsets, and the reading and writing of
// little-endian numbers at odd addresses.
TEST(StrbcpyTest, CopiesCutsAndBlankFills) {
  struct { const char* text; size_t n; const char* field; } cases[] = {
      {"ab", 5, "ab   "}, {"abcdef", 3, "abc"}, {"", 3, "   "}, {"abc", 3, "abc"}, {"x", 0, ""}};
  for (auto c : cases) {
    char buf[8];
    // Marks the buffer so that a byte written past the field shows up.
    std::memset(buf, '#', sizeof buf);
    strbcpy(buf, c.text, c.n);
    EXPECT_EQ(std::string(buf, c.n), c.field) << c.text;
    EXPECT_EQ(buf[c.n], '#') << "no terminator after " << c.text;
  }
}

TEST(StrzcpyTest, CopiesStopsTerminatesAndStripsBlanks) {
  struct { const char* field; size_t n; const char* text; } cases[] = {
      {"ab   ", 5, "ab"}, {"     ", 5, ""}, {"a b  ", 5, "a b"}, {"abcdef", 3, "abc"},
      {"ab\0cd", 5, "ab"}, {" a   ", 5, " a"}, {"xyz", 0, ""}};
  for (auto c : cases) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    // Writes up to n + 1 bytes, as the terminator comes on top: with n of 0, buf[0] still becomes
    // zero.
    strzcpy(buf, c.field, c.n);
    EXPECT_STREQ(buf, c.text) << c.field;
    // Zero from the text's end through the copy's terminator.
    size_t copied = strnlen(c.field, c.n);
    // For "ab   " five bytes are copied and bytes 2 to 5 must be zero, so stripped blanks are
    // overwritten, not just cut off by one terminator.
    for (size_t i = std::strlen(c.text); i <= copied; ++i) EXPECT_EQ(buf[i], '\0') << c.field << " at " << i;
  }
}

TEST(MovbClrbTest, CopyAndClear) {
  unsigned char a[6] = {1, 2, 3, 4, 5, 6};
  unsigned char b[6] = {};
  movb(b, a, 4);
  EXPECT_EQ(std::memcmp(b, "\x01\x02\x03\x04\x00\x00", 6), 0);
  clrb(a + 1, 3);
  EXPECT_EQ(std::memcmp(a, "\x01\x00\x00\x00\x05\x06", 6), 0);
  movb(b, a, 0);
  clrb(b, 0);
  // A zero count leaves the 1 copied earlier in place.
  EXPECT_EQ(b[0], 1);
}

TEST(DsizeofTest, ElementSizesOfEveryType) {
  const int sizes[] = {0, 1, 2, 8, 4, 8, 1, 1, 4, 4, 0};  // codes 0 to 10
  for (int t = 0; t <= 10; ++t) EXPECT_EQ(dsizeof(t), sizes[t]) << t;
  // A code outside the table gives 0, like codes 0 and 10.
  EXPECT_EQ(dsizeof(-1), 0);
}

TEST(AlignTest, RoundsToEvenAboveOne) {
  EXPECT_EQ(align(5, 1), 5);
  EXPECT_EQ(align(5, 0), 5);
  EXPECT_EQ(align(5, 2), 6);
  // The size only decides whether to round, not how far: 5 goes to 6 even for 8-byte elements.
  EXPECT_EQ(align(5, 8), 6);
  EXPECT_EQ(align(6, 4), 6);
  EXPECT_EQ(align(0, 8), 0);
}

TEST(DalignTest, ByTypeAndElementSize) {
  struct { int32_t offset; int type; int size; int32_t result; } cases[] = {
      {5, kTypeChar, 6, 5},     {5, kTypeBoolean, 1, 5}, {5, kTypeString, 9, 5},
      {5, kTypeDate, 4, 6},     {5, kTypeTime, 4, 6},    {5, kTypeInteger, 2, 6},
      {5, kTypeReal, 8, 6},     {5, kTypeMoney, 8, 6},   {5, kTypeLong, 4, 6},
      {5, kTypeInteger, 1, 5},  // single-byte elements need nothing
      {5, 42, 3, 6},            // unknown types align by their element size
  };
  // The size alone does not decide: a 6-byte char field stays at 5, while a 2-byte integer moves
  // to 6.
  for (auto c : cases) EXPECT_EQ(dalign(c.offset, c.type, c.size), c.result) << c.type;
}

TEST(DcodingTest, LittleEndianFromAnyPosition) {
  uint8_t b[7] = {0xAA, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
  // Bytes 0x34, 0x12 give 0x1234, low byte first.
  EXPECT_EQ(get_u16(b + 1), 0x1234);
  EXPECT_EQ(get_u32(b + 3), 0x12345678u);
  EXPECT_EQ(get_i16(b + 0), static_cast<int16_t>(0x34AA));
  uint8_t out[6] = {};
  // -2 is 0xFFFE, stored as 0xFE, 0xFF.
  put_i16(out + 1, -2);
  EXPECT_EQ(out[1], 0xFE);
  EXPECT_EQ(out[2], 0xFF);
  put_i32(out + 1, -30000);
  EXPECT_EQ(get_i32(out + 1), -30000);
  put_u32(out, 0x01020304u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[3], 1);
}

}  // namespace
