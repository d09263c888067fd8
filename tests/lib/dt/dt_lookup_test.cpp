// Tests of the dictionary lookups: by name (with subscripts), by position,
// keys, base fields, header values.
#include "dt/dt.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// Length is derived as count times size, so the money array gets 5 * 8 = 40. All numbers are
// narrowed to 16 bits, which the small values used here fit.
FieldEntry field(const char* name, int number, int type, int offset, int count, int size,
                 bool sub = false) {
  FieldEntry f;
  // At most 15 characters are copied and no terminator is added, so the name relies on the zeros a
  // new FieldEntry holds.
  std::memcpy(f.name, name, std::min<size_t>(std::strlen(name), 15));
  f.number = static_cast<uint16_t>(number);
  f.type = static_cast<uint16_t>(type);
  f.offset = static_cast<uint16_t>(offset);
  f.element_count = static_cast<uint16_t>(count);
  f.element_size = static_cast<uint16_t>(size);
  f.length = static_cast<uint16_t>(count * size);
  f.subfield_flag = sub;
  return f;
}

// code, then amount (5 money elements at offset 10), then two sub-fields of
// amount, a field named like an earlier one, and a last plain field.
Dictionary sample() {
  Dictionary d;
  d.header.access_method = kIndexed;
  // The highest index is a zero-based position, so 1 goes with the two index records set below.
  d.header.highest_index = 1;
  d.fields = {
      field("code", 1, kTypeChar, 0, 1, 10),
      field("amount", 2, kTypeMoney, 10, 5, 8),
      field("first", 3, kTypeMoney, 10, 1, 8, true),
      field("second", 4, kTypeMoney, 18, 1, 8, true),
      field("code", 5, kTypeInteger, 50, 1, 2),
      field("fifteen_chars_x", 6, kTypeLong, 52, 1, 4),
  };
  d.header.field_count = static_cast<uint16_t>(d.fields.size());
  // An index record lists field numbers and a 0 ends the list: index 0 is on field 1, index 1 on
  // fields 2 and 6.
  d.indexes = {IndexRecord{1, 0, 0, 0, 0, 0, 0, 0}, IndexRecord{2, 6, 0, 0, 0, 0, 0, 0}};
  return d;
}

TEST(DtFindTest, FindsTheFirstEntryOfAName) {
  Dictionary d = sample();
  const FieldEntry* f = dtfind(&d, "code");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->number, 1);
  EXPECT_EQ(f->type, kTypeChar);
  EXPECT_EQ(dtfind(&d, "CODE"), nullptr);  // case counts
  // The whole name has to match, so a beginning of a stored name is not enough.
  EXPECT_EQ(dtfind(&d, "cod"), nullptr);
  EXPECT_EQ(dtfind(&d, ""), nullptr);
  EXPECT_EQ(dtfind(nullptr, "code"), nullptr);
}

// Subscripts count from 1, so element 2 starts at 10 + (2 - 1) * 8 = 18. The result describes that
// single element but keeps the number of the whole field.
TEST(DtFindTest, SubscriptSelectsOneElement) {
  Dictionary d = sample();
  const FieldEntry* f = dtfind(&d, "amount[2]");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->length, 8);
  EXPECT_EQ(f->offset, 18);
  EXPECT_EQ(f->element_count, 1);
  EXPECT_EQ(f->element_size, 8);
  EXPECT_EQ(f->number, 2);
  // The stored entry is untouched.
  EXPECT_EQ(d.fields[1].length, 40);
}

// The offset expected for element n is 10 + (n - 1) * 8, so 5 gives 42. A leading blank or plus
// sign is accepted, but the closing bracket is required, and a number too large to represent finds
// nothing instead of wrapping to a valid element. A field with one element accepts subscript 1
// only.
TEST(DtFindTest, SubscriptForms) {
  Dictionary d = sample();
  struct {
    const char* name;
    int offset;  // -1: not found
  } cases[] = {
      {"amount[1]", 10}, {"amount[5]", 42}, {"amount[ 3]", 26}, {"amount[+4]", 34},
      {"amount[2x]", 18},  // reading stops at the first other character
      {"amount[0]", -1},  {"amount[6]", -1}, {"amount[-1]", -1}, {"amount[2", -1},
      {"amount[]", -1},   {"amount[99999999999999999999]", -1}, {"code[1]", 0},
      {"code[2]", -1},
  };
  for (auto c : cases) {
    const FieldEntry* f = dtfind(&d, c.name);
    if (c.offset < 0) {
      EXPECT_EQ(f, nullptr) << c.name;
    } else {
      // This must be an ASSERT, because the next line dereferences the pointer.
      ASSERT_NE(f, nullptr) << c.name;
      EXPECT_EQ(f->offset, c.offset) << c.name;
    }
  }
}

// Both calls return the same address, so the second lookup overwrites what the first pointer
// shows: 10 + 2 * 8 = 26. A caller that needs two elements at once has to copy the first before
// asking for the second.
TEST(DtFindTest, ResultIsACopyInStaticStorage) {
  Dictionary d = sample();
  const FieldEntry* first = dtfind(&d, "amount[1]");
  const FieldEntry* second = dtfind(&d, "amount[3]");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->offset, 26);
}

TEST(DtFindTest, OverlongNamesNeverMatch) {
  Dictionary d = sample();
  std::string long_name(200, 'x');
  EXPECT_EQ(dtfind(&d, long_name.c_str()), nullptr);
  // Reading the subscript stops at the first bracket, so the trailing ones do no harm by
  // themselves. Only the total length separates this name (7 + 193) from the accepted one below (7
  // + 192).
  std::string code_then_junk = "code[1]" + std::string(193, ']');  // 200 characters
  EXPECT_EQ(dtfind(&d, code_then_junk.c_str()), nullptr);
  std::string just_fits = "code[1]" + std::string(192, ']');  // 199 characters
  EXPECT_NE(dtfind(&d, just_fits.c_str()), nullptr);
}

// Positions count from 1, unlike the index numbers of dtfindk, so 0 is refused and 6, the field
// count, is the last one found.
TEST(DtFindnTest, PositionsOneToFieldCount) {
  Dictionary d = sample();
  ASSERT_NE(dtfindn(&d, 1), nullptr);
  EXPECT_STREQ(dtfindn(&d, 1)->name, "code");
  ASSERT_NE(dtfindn(&d, 6), nullptr);
  EXPECT_STREQ(dtfindn(&d, 6)->name, "fifteen_chars_x");
  EXPECT_EQ(dtfindn(&d, 0), nullptr);
  EXPECT_EQ(dtfindn(&d, 7), nullptr);
  EXPECT_EQ(dtfindn(&d, -1), nullptr);
  EXPECT_EQ(dtfindn(nullptr, 1), nullptr);
}

TEST(DtFindkTest, IndexesZeroToHighest) {
  Dictionary d = sample();
  ASSERT_NE(dtfindk(&d, 1), nullptr);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(*dtfindk(&d, 1), (IndexRecord{2, 6, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ((*dtfindk(&d, 0))[0], 1);
  EXPECT_EQ(dtfindk(&d, 2), nullptr);
  EXPECT_EQ(dtfindk(&d, -1), nullptr);
  // A highest index of -1 means no indexes at all, so even index 0 is refused.
  Dictionary keyless;
  keyless.header.highest_index = -1;
  EXPECT_EQ(dtfindk(&keyless, 0), nullptr);
}

// The base is the nearest earlier entry without the sub-field flag: "second" passes over "first"
// and arrives at field 2. A field that is not a sub-field is its own base.
TEST(DtEfldTest, BaseFieldOfSubFields) {
  Dictionary d = sample();
  EXPECT_EQ(dtefld(&d, "code"), 1);
  EXPECT_EQ(dtefld(&d, "amount"), 2);
  EXPECT_EQ(dtefld(&d, "first"), 2);
  EXPECT_EQ(dtefld(&d, "second"), 2);
  EXPECT_EQ(dtefld(&d, "second[1]"), 2);
  EXPECT_EQ(dtefld(&d, "amount[9]"), 2);  // the subscript is not checked
  EXPECT_EQ(dtefld(&d, "fifteen_chars_x"), 6);
  // This name has 16 characters and its first 15 equal a stored name, so it must be compared in
  // full and not cut to the stored width.
  EXPECT_EQ(dtefld(&d, "fifteen_chars_xy"), -1);
  EXPECT_EQ(dtefld(&d, "none"), -1);
  EXPECT_EQ(dtefld(nullptr, "code"), -1);
}

// With every entry flagged, the search backwards runs out of entries and gives -1, for the first
// entry as well.
TEST(DtEfldTest, SubFieldsFromTheFirstEntryHaveNoBase) {
  Dictionary d;
  d.fields = {field("a", 1, kTypeChar, 0, 1, 2, true), field("b", 2, kTypeChar, 2, 1, 2, true)};
  EXPECT_EQ(dtefld(&d, "b"), -1);
  EXPECT_EQ(dtefld(&d, "a"), -1);
}

TEST(DtHeaderTest, AccessMethodAndHeader) {
  Dictionary d = sample();
  EXPECT_EQ(dtacces(&d), kIndexed);
  EXPECT_EQ(dtacces(nullptr), 0);
  // The result is the address of the dictionary's own header, not a copy.
  ASSERT_EQ(dtfindh(&d), &d.header);
  EXPECT_EQ(dtfindh(nullptr), nullptr);
}

TEST(DtHeaderTest, LookupsRecordNoErrors) {
  Dictionary d = sample();
  // Reading the error code also clears it, so a code left by earlier work can't reach the check
  // below.
  derror();
  dtfind(&d, "none");
  dtfindn(&d, 0);
  dtfindk(&d, 9);
  dtefld(&d, "none");
  EXPECT_EQ(derror(), 0);
  dtclose(nullptr);  // ignored
}

}  // namespace
