// Field transfers between a record buffer and Values: every type both ways,
// char fields read by their width and never to a terminator they do not
// have, string fields that fill their width stored without a terminator,
// numbers cut to their stored size, and the lowest key of every type.
#include "data/field_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "values/field_codec.h"
#include "values/money_scale.h"
#include "values/operators.h"
#include "values/value_access.h"

namespace data_test {
namespace {

// The caller picks the offset, and nothing checks it against the record: field(ValueType::Char,
// 10, 5) lies at bytes 10 to 14 of a Record's 64.
VarSymbol field(int16_t type, int16_t offset, int16_t esize, int16_t elements = 1) {
  VarSymbol v{};
  v.type = type;
  v.offset = offset;
  v.esize = esize;
  v.elements = elements;
  v.length = static_cast<int16_t>(esize * elements);
  if (elements > 1) v.flags = kVarArray;
  return v;
}

struct Record {
  std::vector<char> bytes = std::vector<char>(64, '\0');
  char* data() { return bytes.data(); }
};

TEST(FieldTransfer, CharFieldsAreReadByTheirWidth) {
  // Two char fields side by side, both full: no terminator anywhere.
  Record r;
  std::memcpy(r.data(), "ABCDEFGHIJklmno", 15);
  VarSymbol a = field(ValueType::Char, 0, 10), b = field(ValueType::Char, 10, 5);
  // The text areas are one longer than the fields, 10 + 1 and 5 + 1, because the terminator goes
  // there; the full fields leave no room for one in the record.
  char text_a[11], text_b[6];
  Value va{ValueType::Char, 0, {}}, vb{ValueType::Char, 0, {}};
  load_field(a, va, r.data(), text_a);
  load_field(b, vb, r.data(), text_b);
  EXPECT_EQ(std::string(value_as_text(va)), "ABCDEFGHIJ");
  EXPECT_EQ(std::string(value_as_text(vb)), "klmno");
  // Comparisons see only the field's own characters.
  Value same = string_value("ABCDEFGHIJ");
  EXPECT_EQ(compare_values(&va, &same), 0);
}

TEST(FieldTransfer, CharFieldStoredFromAShortTextIsBlankPadded) {
  Record r;
  // The field covers bytes 2 to 11, so the two x on either side must survive. The three letters
  // get seven blanks after them, and the 22-character text is cut to its first ten.
  std::memset(r.data(), 'x', 20);
  VarSymbol v = field(ValueType::Char, 2, 10);
  store_field(v, string_value("abc"), r.data());
  EXPECT_EQ(std::string(r.data(), 14), "xxabc       xx");
  store_field(v, string_value("a text longer than ten"), r.data());
  EXPECT_EQ(std::string(r.data(), 14), "xxa text lonxx");
}

TEST(FieldTransfer, StringFieldsFullWidthHaveNoTerminator) {
  Record r;
  std::memset(r.data(), 'x', 20);
  VarSymbol v = field(ValueType::String, 0, 10);
  store_field(v, string_value("abcdefghijkl"), r.data());  // 12 characters
  EXPECT_EQ(std::string(r.data(), 11), "abcdefghijx");       // 10 kept, no terminator
  char text[11];
  Value loaded{ValueType::String, 0, {}};
  load_field(v, loaded, r.data(), text);
  EXPECT_EQ(std::string(value_as_text(loaded)), "abcdefghij");  // not into the next byte
  store_field(v, string_value("abc"), r.data());
  // The seven bytes left over from the earlier text become zeros, where a char field would get
  // blanks. The length 11 is given because the literal would otherwise end at its first zero.
  EXPECT_EQ(std::string(r.data(), 11), std::string("abc\0\0\0\0\0\0\0x", 11));
  load_field(v, loaded, r.data(), text);
  EXPECT_EQ(std::string(value_as_text(loaded)), "abc");
}

// Values of another type are converted when stored: 70000.9 loses its fraction, and two bytes keep
// 70000 - 65536 = 4464. A Boolean stores 7 as 1. The Real of 4 bytes uses 0.5, which a single
// holds exactly; 0.1 would come back changed.
TEST(FieldTransfer, NumbersEveryTypeBothWays) {
  struct Case {
    int16_t type;
    int16_t size;
    Value stored;
    double loaded;
  } cases[] = {
      {ValueType::Integer, 2, number_value(ValueType::Real, 70000.9), 4464},  // low 16 bits
      {ValueType::Integer, 2, number_value(ValueType::Real, -2), -2},
      {ValueType::LongInteger, 4, number_value(ValueType::Real, 70000.9), 70000},
      {ValueType::Integer, 4, string_value("-123456"), -123456},
      {ValueType::Real, 8, number_value(ValueType::Real, 0.1), 0.1},
      {ValueType::Real, 4, number_value(ValueType::Real, 0.5), 0.5},
      {ValueType::Money, 8, number_value(ValueType::Money, 1234), 1234},    // scaled as it is
      {ValueType::Money, 8, number_value(ValueType::Integer, 3), 300},      // integer 3 is 3.00
      {ValueType::Date, 4, number_value(ValueType::Date, 69000), 69000},
      {ValueType::Time, 4, number_value(ValueType::Time, 3601), 3601},
      {ValueType::Boolean, 1, number_value(ValueType::Real, 7), 1},
      {ValueType::Boolean, 1, string_value("no"), 0},
  };
  set_money_scale();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.size));
    Record r;
    std::memset(r.data(), 'x', 32);
    VarSymbol v = field(c.type, 3, c.size);
    store_field(v, c.stored, r.data());
    // The field starts at byte 3, so bytes 2 and 3 + size are its neighbours; for the one-byte
    // Boolean they are 2 and 4.
    EXPECT_EQ(r.bytes[2], 'x');
    EXPECT_EQ(r.bytes[3 + c.size], 'x');  // nothing beyond the field
    Value loaded{c.type, 0, {}};
    load_field(v, loaded, r.data(), nullptr);
    EXPECT_DOUBLE_EQ(value_number(loaded), c.loaded);
  }
}

TEST(FieldTransfer, IntegersAreLittleEndian) {
  Record r;
  store_field(field(ValueType::LongInteger, 0, 4), number_value(ValueType::Real, 0x01020304), r.data());
  EXPECT_EQ(std::string(r.data(), 4), "\x04\x03\x02\x01");
  // In two bytes -2 is 0xfffe, and its low byte fe comes first.
  store_field(field(ValueType::Integer, 4, 2), number_value(ValueType::Real, -2), r.data());
  EXPECT_EQ(std::string(r.data() + 4, 2), "\xfe\xff");
}

TEST(FieldTransfer, TextArraysReferToEachElementTerminated) {
  Record r;
  std::memcpy(r.data(), "aaaaBB  cccc", 12);
  VarSymbol v = field(ValueType::Char, 0, 4, 3);
  char* table[3] = {};
  Value slot{ValueType::Char, kValueArray, {}};
  // The slot must hold the table before the load, which writes the address of each terminated text
  // into it.
  value_set_text(slot, reinterpret_cast<char*>(table));
  char text[15];
  load_field(v, slot, r.data(), text);
  EXPECT_EQ(std::string(table[0]), "aaaa");
  EXPECT_EQ(std::string(table[1]), "BB  ");
  EXPECT_EQ(std::string(table[2]), "cccc");
  // Each element takes its width and a terminator, 3 * (4 + 1) = 15, the size of text above. A
  // number array needs none.
  EXPECT_EQ(field_text_bytes(v), 15u);
  EXPECT_EQ(field_text_bytes(field(ValueType::Integer, 0, 2, 3)), 0u);
}

TEST(FieldTransfer, NumberArraysReferToTheirPlaceAndAreNotStored) {
  Record r;
  VarSymbol v = field(ValueType::Integer, 6, 2, 3);
  Value slot{ValueType::Integer, kValueArray, {}};
  load_field(v, slot, r.data(), nullptr);
  // The slot refers to the record itself, with no copy, so it holds good only as long as the
  // buffer does.
  EXPECT_EQ(value_text(slot), r.data() + 6);
  std::memset(r.data(), 'x', 32);
  // Storing a single number to an array field does nothing: all 32 bytes remain x.
  store_field(v, number_value(ValueType::Real, 5), r.data());
  EXPECT_EQ(std::string(r.data(), 32), std::string(32, 'x'));
}

TEST(FieldTransfer, LowestKeyOfEveryTypeSortsFirst) {
  // Encoded the way the index compares them, the lowest key is below or
  // equal to every value a field of the type can hold.
  Record r;
  store_lowest_key(field(ValueType::Integer, 0, 2), r.data());
  EXPECT_EQ(decode_field_number(ValueType::Integer, 2, reinterpret_cast<unsigned char*>(r.data())), -32768);
  store_lowest_key(field(ValueType::LongInteger, 0, 4), r.data());
  EXPECT_EQ(decode_field_number(ValueType::LongInteger, 4, reinterpret_cast<unsigned char*>(r.data())),
            -2147483648.0);
  store_lowest_key(field(ValueType::Date, 0, 4), r.data());
  EXPECT_EQ(decode_field_number(ValueType::Date, 4, reinterpret_cast<unsigned char*>(r.data())), -2147483648.0);
  store_lowest_key(field(ValueType::Real, 0, 8), r.data());
  // Negative infinity lies below every finite number, so the lowest real key sorts before even the
  // lowest finite double.
  EXPECT_EQ(decode_field_number(ValueType::Real, 8, reinterpret_cast<unsigned char*>(r.data())), -INFINITY);
  store_lowest_key(field(ValueType::Money, 0, 4), r.data());
  EXPECT_EQ(decode_field_number(ValueType::Money, 4, reinterpret_cast<unsigned char*>(r.data())), -INFINITY);
  store_lowest_key(field(ValueType::Boolean, 0, 1), r.data());
  // The cast matters where char is signed: the byte is then -128 and would not equal the int 0x80,
  // which is 128.
  EXPECT_EQ(r.bytes[0], static_cast<char>(0x80));
  // The x give byte 4 a known value, so a zero written past the four-byte String would show.
  std::memset(r.data(), 'x', 8);
  store_lowest_key(field(ValueType::String, 0, 4), r.data());
  EXPECT_EQ(std::string(r.data(), 5), std::string("\0\0\0\0x", 5));
  // Both elements are filled, 3 * 2 = 6 bytes. As a signed byte 0x80 is -128, below the zeros that
  // the String takes.
  store_lowest_key(field(ValueType::Char, 0, 3, 2), r.data());  // every element
  EXPECT_EQ(std::string(r.data(), 6), std::string(6, '\x80'));
}

}  // namespace
}  // namespace data_test
