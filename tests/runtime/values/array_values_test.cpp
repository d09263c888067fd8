// Array variables: the first store fixes the element type, string elements
// own heap blocks (reused when the length stays), out-of-range subscripts
// and undefined elements, char elements, and array fields of a data file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "guarded_alloc.h"
#include "report_image.h"
#include "runtime/values/value_helpers.h"
#include "values/array_values.h"
#include "values/scratch_text.h"
#include "values/value_env.h"
#include "values/value_heap.h"

namespace {

// Exercises array_store and array_fetch on two kinds of storage. A report array begins with two
// unallocated slots; its first accepted store decides the element type and readies both slots, and
// later stores are converted to that type. A field array is handed a ready table of pointers into
// a record buffer on the stack, so a store writes into the record itself. The fixture frees what
// report stores allocate, and it brings the money scale, scratch text and settings, which outlive
// a single test, back to known values.
constexpr uint16_t kA = 0x0010;

// A report array variable as set-up leaves it: two unallocated slots.
class ReportArray : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(set_money_scale_factor(2));
    scratch_reset();
    std::memset(&var_, 0, sizeof var_);
    std::strcpy(var_.name, "list");
    var_.flags = kA;
    // Only a starting value: the first store replaces it, so an integer stored first turns the
    // array into an Integer one.
    var_.type = ValueType::String;
    var_.elements = 3;
    var_.value = value_structure_new();
    var_.other_value = value_structure_new();
    for (Value* slot : {var_.value, var_.other_value}) {
      slot->type = var_.type;
      slot->flags = kA | kValueUnallocated;
    }
  }
  // Frees from the inside out: element texts, then the table or number block, then the slot
  // structure. The loop trusts var_.elements, so a test that stores strings must leave the count
  // as it was when the table was allocated.
  void TearDown() override {
    for (Value* slot : {var_.value, var_.other_value}) {
      if (!(slot->flags & kValueUnallocated)) {
        if (is_text_type(slot->type)) {
          char** table = reinterpret_cast<char**>(value_text(*slot));
          // An element that was never stored may be null here, which free accepts.
          for (int i = 0; i < var_.elements; ++i) std::free(table[i]);
        }
        std::free(value_text(*slot));
      }
      // The block is already gone, so the owned flag and the type must be cleared first;
      // value_release then has just the structure left to free.
      slot->flags = 0;
      slot->type = ValueType::None;
      value_release(slot);
    }
    values_set_settings_for_test(false, false);
  }
  // Subscripts count from 1. With current false the access goes to other_value instead of value.
  Value fetch(int subscript, bool current = true) {
    Value out{};
    array_fetch(var_, to_value(I(subscript)), out, current);
    return out;
  }
  void store(int subscript, const Operand& v, bool current = true) {
    array_store(var_, to_value(I(subscript)), to_value(v), current);
  }
  // Valid only after a string has been stored, because it reads the current slot's block as a
  // table of char pointers. Subscript 1 is table entry 0.
  char* element_block(int subscript) {
    return reinterpret_cast<char**>(value_text(*var_.value))[subscript - 1];
  }
  VarSymbol var_;
};

TEST_F(ReportArray, NeverStoredReadsRealZeroAndWarnsOnlyWithVerbose) {
  var_.elements = 5;
  testing::internal::CaptureStderr();
  Value v = fetch(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(v.type, ValueType::Real);
  EXPECT_EQ(value_number(v), 0.0);
  // The second setting turns on the warning for undefined elements; TearDown turns it off again
  // for later tests.
  values_set_settings_for_test(false, true);
  testing::internal::CaptureStderr();
  v = fetch(5);  // the message names the subscript minus one and has no line end
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: `list[4]' is undefined");
  EXPECT_EQ(value_number(v), 0.0);
  var_.elements = 3;
}

TEST_F(ReportArray, SubscriptsOutsideTheArray) {
  store(1, R(1));
  // With three elements, 0 and 4 lie just outside the valid range 1 to 3, and 70000 does not fit a
  // 16-bit subscript.
  for (int s : {0, 4, -1, 70000}) {
    testing::internal::CaptureStderr();
    Value v = fetch(s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: subscripting error on `list'\n") << s;
    EXPECT_EQ(v.type, ValueType::Real);
    EXPECT_EQ(value_number(v), 0.0);
    testing::internal::CaptureStderr();
    store(s, R(9));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: subscripting error on `list'\n") << s;
  }
  // The rejected stores of 9 must not have touched a neighbouring element.
  EXPECT_EQ(value_number(fetch(1)), 1.0);
}

TEST_F(ReportArray, FirstStringFixesTheTypeAndNumbersBecomeTheirText) {
  store(1, S("abc"));
  EXPECT_EQ(var_.type, ValueType::String);
  EXPECT_EQ(var_.esize, 1);
  EXPECT_EQ(var_.length, 3);
  // One store into the current slot allocates the other slot too: both lose the unallocated flag
  // and gain the owned one.
  EXPECT_EQ(var_.value->flags & (kValueOwned | kValueUnallocated), kValueOwned);
  EXPECT_EQ(var_.other_value->flags & (kValueOwned | kValueUnallocated), kValueOwned);
  store(2, R(12));
  Value v = fetch(2);
  EXPECT_EQ(v.type, ValueType::String);
  EXPECT_STREQ(value_text(v), "12");
  // The fetched Value must not claim ownership, or releasing it would free text that still belongs
  // to the array.
  EXPECT_EQ(v.flags & (kValueOwned | kValueArray), 0);
  Value never = fetch(3);  // never stored: empty text
  EXPECT_EQ(never.type, ValueType::String);
  // Either a null reference or an empty text is accepted for an element without a block.
  EXPECT_STREQ(value_text(never) ? value_text(never) : "", "");
}

TEST_F(ReportArray, CharFirstValueMakesAStringArray) {
  // A table of text references, not one byte per element.
  Value c = to_value(C("AB"));
  array_store(var_, to_value(I(3)), c, true);
  EXPECT_EQ(var_.type, ValueType::String);
  EXPECT_EQ(var_.value->type, ValueType::String);
  EXPECT_STREQ(element_block(3), "AB");
  EXPECT_STREQ(value_text(fetch(3)), "AB");
}

TEST_F(ReportArray, StringBlocksAreReusedOnlyForTheSameLength) {
  store(1, S("abc"));
  char* first = element_block(1);
  store(1, S("xyz"));
  EXPECT_EQ(element_block(1), first);  // same length: same block
  EXPECT_STREQ(element_block(1), "xyz");
  // The pointer is not compared after a change of length, since the allocator may hand back the
  // same address for the new block.
  store(1, S("abcd"));
  EXPECT_STREQ(element_block(1), "abcd");
  store(1, S(""));
  EXPECT_STREQ(element_block(1), "");
  // an element stored into itself keeps its text
  store(1, S("long text"));
  // The fetched text may be the element's own block, so a store that freed the block before
  // copying would read freed memory.
  Value self = fetch(1);
  array_store(var_, to_value(I(1)), self, true);
  EXPECT_STREQ(element_block(1), "long text");
}

TEST_F(ReportArray, NumbersInTheirStoredForm) {
  store(2, I(70000));  // integer elements are 2 bytes: the low 16 bits stay
  EXPECT_EQ(var_.type, ValueType::Integer);
  EXPECT_EQ(var_.esize, 2);
  // Two bytes for each of the three elements.
  EXPECT_EQ(var_.length, 6);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(value_number(fetch(2)), 4464.0);
  store(3, R(-2.5));  // converted to the element type
  // The fraction is dropped toward zero, so -2.5 gives -2 and not -3; the later real does not
  // change the element type.
  EXPECT_EQ(value_number(fetch(3)), -2.0);
  EXPECT_EQ(fetch(3).type, ValueType::Integer);
  EXPECT_EQ(value_number(fetch(1)), 0.0);
  // the previous slot's store is separate
  EXPECT_EQ(value_number(fetch(2, false)), 0.0);
  store(2, I(5), false);
  EXPECT_EQ(value_number(fetch(2, false)), 5.0);
  EXPECT_EQ(value_number(fetch(2)), 4464.0);
}

TEST_F(ReportArray, MoneyDateTimeAndBooleanElements) {
  struct {
    Operand value;
    int16_t esize;
    double stored;
  } cases[] = {
      {M(12.34), 8, 1234.0}, {D(68659), 4, 68659}, {T(45001), 4, 45001}, {B(1), 1, 1}, {L(-70000), 4, -70000},
  };
  for (const auto& c : cases) {
    // The first store fixes the type, so each row needs a fresh array; otherwise the date in the
    // second row would be converted to money. The fixture's own TearDown then frees the last row's
    // array.
    TearDown();
    SetUp();
    store(1, c.value);
    EXPECT_EQ(var_.esize, c.esize);
    Value v = fetch(1);
    EXPECT_EQ(v.type, c.value.type);
    EXPECT_DOUBLE_EQ(value_number(v), c.stored);
  }
}

TEST_F(ReportArray, StoreExhaustionNamesTheBlock) {
  // The statement runs in a child process, so the armed failure does not reach the parent and the
  // next store succeeds. The inner parentheses keep the comma expression a single macro argument.
  EXPECT_EXIT((guarded_alloc_fail_at(1), store(1, R(1))), testing::ExitedWithCode(1),
              "^zar: not enough memory for value array\n$");
  // With the array already allocated, the first allocation of the next store is the element's
  // text, hence the different message.
  store(1, S("x"));
  EXPECT_EXIT((guarded_alloc_fail_at(1), store(2, S("abc"))), testing::ExitedWithCode(1),
              "^zar: not enough memory for value string\n$");
}

TEST_F(ReportArray, NotAnArray) {
  var_.flags = 0;
  testing::internal::CaptureStderr();
  Value v = fetch(1);
  store(1, R(1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: `list' is not an array\nzar: `list' is not an array\n");
  EXPECT_EQ(v.type, ValueType::Real);
  EXPECT_TRUE(var_.value->flags & kValueUnallocated);  // nothing stored
}

// An array field of a data file: elements live in the record buffer.
TEST(FieldArray, CharElementsComeOutAsStrippedStrings) {
  char record[] = "AB  CD  EFGH";  // three elements of 4 characters
  // Entries are 4 bytes apart, matching esize. They point into the record and not to the heap, so
  // nothing here is released.
  char* table[3] = {record, record + 4, record + 8};
  VarSymbol var{};
  std::strcpy(var.name, "codes");
  var.flags = kA;
  var.type = ValueType::Char;
  var.esize = 4;
  var.elements = 3;
  Value slot = string_value(reinterpret_cast<char*>(table), kA);
  // string_value yields a String value, so the type is set to Char afterwards.
  slot.type = ValueType::Char;
  var.value = &slot;
  var.other_value = &slot;
  scratch_reset();
  Value out{};
  array_fetch(var, to_value(I(1)), out, true);
  EXPECT_EQ(out.type, ValueType::String);
  // No terminator separates the elements, so the fetch has to stop after 4 characters, "AB  ", and
  // then strip the blanks.
  EXPECT_STREQ(value_text(out), "AB");
  array_fetch(var, to_value(I(3)), out, true);
  EXPECT_STREQ(value_text(out), "EFGH");
  // a store fills the element's place blank-padded, never beyond it
  array_store(var, to_value(I(2)), to_value(S("X")), true);
  EXPECT_EQ(std::string(record, 12), "AB  X   EFGH");
  array_store(var, to_value(I(2)), to_value(S("TOOLONG")), true);
  // "TOOLONG" is cut to "TOOL", and the third element keeps "EFGH".
  EXPECT_EQ(std::string(record, 12), "AB  TOOLEFGH");
}

TEST(FieldArray, StringElementsAreNulPadded) {
  char record[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  char* table[2] = {record, record + 4};
  VarSymbol var{};
  std::strcpy(var.name, "names");
  var.flags = kA;
  var.type = ValueType::String;
  var.esize = 4;
  var.elements = 2;
  Value slot = string_value(reinterpret_cast<char*>(table), kA);
  var.value = &slot;
  var.other_value = &slot;
  array_store(var, to_value(I(1)), to_value(S("xy")), true);
  // The explicit length 8 is needed because a string built from the literal alone would end at the
  // first NUL.
  EXPECT_EQ(std::string(record, 8), std::string("xy\0\0efgh", 8));
}

}  // namespace
