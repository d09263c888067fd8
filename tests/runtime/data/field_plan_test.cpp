// The field plan's loads against load_field, the general way: every type at
// every element size, the sizes that decode as 0, arrays, texts that fill
// their width, over records of many byte patterns (special doubles and
// singles, the lowest and highest integers among them).
#include "data/field_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "values/field_codec.h"

namespace data_test {
namespace {

// An array is flagged only when elements is above 1, and length covers all its elements:
// field(ValueType::Money, 8, 2) is 16 bytes long and lies at bytes 3 to 18 of the record.
VarSymbol field(int16_t type, int16_t esize, int16_t elements = 1) {
  VarSymbol v{};
  v.type = type;
  v.offset = 3;  // an odd place: the loads may not assume alignment
  v.esize = esize;
  v.elements = elements;
  v.length = static_cast<int16_t>(esize * elements);
  if (elements > 1) v.flags = kVarArray;
  return v;
}

// The size counts as much as the type: an Integer of 2 bytes takes Int16, of 4 Int32 and of 1
// General. Both arrays fall to General, although a single Money of 8 bytes has a load of its own.
TEST(FieldPlan, EachTypeAndSizeIsLoadedTheWayItsStoredFormNeeds) {
  struct Case {
    int16_t type, esize, elements;
    FieldLoad load;
  } cases[] = {
      {ValueType::Char, 10, 1, FieldLoad::Text},      {ValueType::String, 12, 1, FieldLoad::Text},
      {ValueType::Char, 0, 1, FieldLoad::Text},       {ValueType::Integer, 2, 1, FieldLoad::Int16},
      {ValueType::Integer, 4, 1, FieldLoad::Int32},   {ValueType::LongInteger, 4, 1, FieldLoad::Int32},
      {ValueType::LongInteger, 2, 1, FieldLoad::Int16}, {ValueType::Integer, 1, 1, FieldLoad::General},
      {ValueType::Real, 8, 1, FieldLoad::Double},     {ValueType::Money, 8, 1, FieldLoad::Double},
      {ValueType::Real, 4, 1, FieldLoad::Single},     {ValueType::Money, 4, 1, FieldLoad::Single},
      {ValueType::Real, 6, 1, FieldLoad::General},    {ValueType::Date, 4, 1, FieldLoad::Int32},
      {ValueType::Time, 4, 1, FieldLoad::Int32},      {ValueType::Date, 2, 1, FieldLoad::General},
      {ValueType::Boolean, 1, 1, FieldLoad::Byte},    {ValueType::Boolean, 2, 1, FieldLoad::General},
      {ValueType::Char, 3, 2, FieldLoad::General},    {ValueType::Money, 8, 3, FieldLoad::General},
      {0, 4, 1, FieldLoad::General},                  {42, 4, 1, FieldLoad::General},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.esize << " elements " << c.elements);
    const VarSymbol v = field(c.type, c.esize, c.elements);
    EXPECT_EQ(field_load(v), c.load);
  }
}

// The bytes of a few numbers that matter, then random ones.
std::vector<std::vector<unsigned char>> patterns() {
  std::vector<std::vector<unsigned char>> out;
  auto of = [&](const void* p, size_t n) {
    // The number starts at byte 3, the offset that field() gives, so a load of the same size reads
    // exactly that number.
    std::vector<unsigned char> b(64, 0);
    std::memcpy(b.data() + 3, p, n);
    out.push_back(b);
  };
  for (double d : {0.0, -0.0, 1.5, -1234.56, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()})
    of(&d, sizeof d);
  for (float x : {0.0f, -2.5f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()})
    of(&x, sizeof x);
  // On a little-endian machine a two-byte load takes the low half: 65535 then reads as -1, while a
  // four-byte load must give 65535.
  for (int32_t i : {0, 1, -1, 32767, -32768, 65535, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()})
    of(&i, sizeof i);
  // The seed is fixed, so each call returns the same 219 patterns (19 chosen, 200 random) and a
  // failure can be repeated.
  std::mt19937 random(17);
  for (int k = 0; k < 200; ++k) {
    std::vector<unsigned char> b(64);
    for (unsigned char& c : b) c = static_cast<unsigned char>(random());
    out.push_back(b);
  }
  return out;
}

// The two loads work on different buffers, so their pointers cannot be compared; places holds
// offsets from the buffer's start instead.
struct Loaded {
  Value slot;
  std::vector<std::string> texts;
  std::vector<long> places;
};

// A slot of the field's type after one load into buffer's record and text
// area (the text area starts at 40), and what it refers to.
Loaded load(const VarSymbol& v, std::vector<char>& buffer, char** table, bool planned) {
  Loaded out{number_value(v.type, 0.0), {}, {}};
  // A text array's slot must refer to a table of pointers before the load, which fills in one
  // entry per element.
  if ((v.flags & kVarArray) && is_text_type(v.type)) value_set_text(out.slot, reinterpret_cast<char*>(table));
  // The 40 here and the one given to load_field must agree, or the two ways would put their texts
  // in different places.
  const FieldStep s{const_cast<VarSymbol*>(&v), 40, v.offset, v.esize > 0 ? v.esize : 0, field_load(v)};
  if (planned)
    load_planned(s, out.slot, buffer.data());
  else
    load_field(v, out.slot, buffer.data(), buffer.data() + 40);
  auto text_of = [&](const char* t) {
    // At most one character more than the width is read: a text of width 10 that lacks its
    // terminator comes out 11 long, so it shows as different and cannot run on.
    out.texts.emplace_back(t, strnlen(t, static_cast<size_t>(v.esize) + 1));
    out.places.push_back(t - buffer.data());
  };
  if ((v.flags & kVarArray) && is_text_type(v.type)) {
    for (int i = 0; i < v.elements; ++i) text_of(table[i]);
  } else if (v.flags & kVarArray) {
    out.places.push_back(static_cast<const char*>(value_text(out.slot)) - buffer.data());
  } else if (is_text_type(v.type)) {
    text_of(value_text(out.slot));
  }
  return out;
}

TEST(FieldPlan, PlannedLoadsGiveWhatTheGeneralLoadGives) {
  const VarSymbol fields[] = {
      field(ValueType::Char, 10),       field(ValueType::String, 12),     field(ValueType::Char, 1),
      field(ValueType::Integer, 2),     field(ValueType::Integer, 4),     field(ValueType::LongInteger, 4),
      field(ValueType::LongInteger, 2), field(ValueType::Integer, 1),     field(ValueType::Real, 8),
      field(ValueType::Money, 8),       field(ValueType::Real, 4),        field(ValueType::Money, 4),
      field(ValueType::Date, 4),        field(ValueType::Time, 4),        field(ValueType::Date, 3),
      field(ValueType::Boolean, 1),     field(ValueType::Char, 3, 4),     field(ValueType::Integer, 2, 5),
      field(ValueType::Money, 8, 2),
  };
  for (const VarSymbol& v : fields) {
    for (const std::vector<unsigned char>& bytes : patterns()) {
      // Each way gets its own copy, since a load may write into the text area. Bytes 64 to 199
      // hold x, so a write there by one way alone shows when the buffers are compared.
      std::vector<char> general(bytes.begin(), bytes.end()), planned(bytes.begin(), bytes.end());
      general.resize(200, 'x');
      planned.resize(200, 'x');
      // Four entries suffice for the one text array above, Char 3 by 4; one with more elements
      // would need larger tables.
      char* table_general[4] = {};
      char* table_planned[4] = {};
      const Loaded a = load(v, general, table_general, false);
      const Loaded b = load(v, planned, table_planned, true);
      SCOPED_TRACE(testing::Message() << "type " << v.type << " size " << v.esize << " elements " << v.elements);
      ASSERT_EQ(a.slot.type, b.slot.type);
      // Text and array slots are left out, as their payload is an address that differs between the
      // two buffers or tables; texts and places cover them.
      if (!is_text_type(v.type) && !(v.flags & kVarArray)) {
        // The same number, to the bit (a NaN's too).
        ASSERT_EQ(std::memcmp(a.slot.payload, b.slot.payload, sizeof a.slot.payload), 0)
            << value_number(a.slot) << " " << value_number(b.slot);
      }
      ASSERT_EQ(a.texts, b.texts);
      ASSERT_EQ(a.places, b.places);
      ASSERT_EQ(general, planned);  // the record and its text area alike
    }
  }
}

}  // namespace
}  // namespace data_test
