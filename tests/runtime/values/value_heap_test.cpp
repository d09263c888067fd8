// ScratchText, value structures and their copies, type names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/values/value_helpers.h"
#include "values/scratch_text.h"
#include "values/value_heap.h"

namespace {

// Covers the memory behind values: a shared scratch area that is emptied as a whole, and heap
// structures that are released one by one. Tests that use the scratch area reset it first, because
// its fill level carries over from earlier tests. An owned copy has its own heap text, which
// value_release frees; a temporary copy keeps its text in the scratch area, so its release frees
// the structure alone and the text lasts until the next reset.
TEST(ScratchText, GrantsAtMost1023BytesBetweenResets) {
  scratch_reset();
  EXPECT_NE(scratch_alloc(1000), nullptr);
  // 1000 + 23 = 1023 fills the area exactly, so even one more byte must fail.
  EXPECT_NE(scratch_alloc(23), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(scratch_alloc(1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: String space exhausted.\n");
  scratch_reset();
  EXPECT_NE(scratch_alloc(1023), nullptr);
  scratch_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(scratch_alloc(1024), nullptr);
  EXPECT_EQ(scratch_alloc(static_cast<size_t>(-1)), nullptr);  // no wrap-around
  testing::internal::GetCapturedStderr();
  scratch_reset();
}

TEST(ScratchText, CopyCutsStripsAndFallsBackToEmpty) {
  scratch_reset();
  EXPECT_STREQ(scratch_copy("AB  CD  ", 8, true), "AB  CD");
  EXPECT_STREQ(scratch_copy("ABCDEF", 3, false), "ABC");
  EXPECT_STREQ(scratch_copy(nullptr, 5, true), "");
  // Leaves 23 bytes, too few for the 100 characters below; the copy then returns an empty text
  // instead of null, so callers can still read it.
  ASSERT_NE(scratch_alloc(1000), nullptr);
  std::string long_text(100, 'x');
  testing::internal::CaptureStderr();
  EXPECT_STREQ(scratch_copy(long_text.c_str(), 100, false), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: String space exhausted.\n");
  scratch_reset();
}

TEST(ValueHeap, NewStructureIsZero) {
  Value* v = value_structure_new();
  EXPECT_EQ(v->type, 0);
  EXPECT_EQ(v->flags, 0);
  EXPECT_EQ(value_number(*v), 0.0);
  value_release(v);
  value_release(nullptr);
}

TEST(ValueHeap, OwnedCopyOfString) {
  char text[] = "hello";
  Value source = string_value(text, kValueLiteral);
  Value* copy = value_copy_owned(source, 0);
  EXPECT_EQ(copy->type, ValueType::String);
  // The exact comparison shows that the literal flag is not carried into the copy.
  EXPECT_EQ(copy->flags, kValueOwned);
  EXPECT_NE(value_text_ref(*copy), text);
  EXPECT_STREQ(value_text_ref(*copy), "hello");
  // Changing the source proves that the copy does not share its bytes.
  text[0] = 'j';
  EXPECT_STREQ(value_text_ref(*copy), "hello");
  value_release(copy);
}

TEST(ValueHeap, OwnedCopyOfCharIsCutTerminatedAndStripped) {
  char field[] = {'A', 'B', ' ', ' ', 'Z', 'Z'};  // 4 characters, not terminated
  Value source = string_value(field);
  source.type = ValueType::Char;
  // The length 4 bounds the read; without it the copy would run on into "ZZ" and past the array.
  Value* copy = value_copy_owned(source, 4);
  EXPECT_EQ(copy->type, ValueType::Char);
  EXPECT_TRUE(copy->flags & kValueOwned);
  EXPECT_STREQ(value_text_ref(*copy), "AB");
  value_release(copy);
}

TEST(ValueHeap, ResetAfterCopyZeroesTheSource) {
  Value total = number_value(ValueType::Money, 1234.0, kValueResetAfterCopy);
  Value* copy = value_copy_owned(total, 0);
  EXPECT_EQ(value_number(*copy), 1234.0);
  // The reset flag stays behind, otherwise copying the copy would zero it too.
  EXPECT_EQ(copy->flags, 0);
  // The source is zeroed only after its amount was taken, and it keeps its type.
  EXPECT_EQ(value_number(total), 0.0);
  EXPECT_EQ(total.type, ValueType::Money);
  value_release(copy);
}

TEST(ValueHeap, TemporaryCopyGoesToScratchText) {
  scratch_reset();
  // The owned flag is set on a string literal, so this source must never be released; the copy has
  // to drop the flag.
  Value source = string_value("temp", kValueOwned);
  Value* copy = value_copy_temporary(source);
  EXPECT_EQ(copy->flags, 0);
  EXPECT_STREQ(value_text_ref(*copy), "temp");
  // Four characters and the terminator.
  EXPECT_EQ(scratch_used(), 5u);
  value_release(copy);  // frees the structure only
  Value n = number_value(ValueType::Date, 7.0, 0x10);
  Value* ncopy = value_copy_temporary(n);
  EXPECT_EQ(value_number(*ncopy), 7.0);
  EXPECT_EQ(ncopy->flags, 0);
  value_release(ncopy);
  scratch_reset();
}

TEST(TypeName, NamesAndSizes) {
  const char* names[] = {"", "char", "integer", "real", "date", "money",
                         "boolean", "string", "time", "integer"};
  // Types 2 and 9 share the name "integer" but take 2 and 4 bytes, so the name alone does not give
  // the size.
  const int sizes[] = {0, 1, 2, 8, 4, 8, 1, 1, 4, 4};
  for (int t = 0; t <= 9; ++t) {
    EXPECT_STREQ(type_name(t), names[t]);
    EXPECT_EQ(value_type_size(t), sizes[t]);
  }
  // Type numbers outside 0 to 9 must not index past the tables; they give an empty name and size
  // 0.
  for (int t : {-1, 10, 32767}) {
    EXPECT_STREQ(type_name(t), "");
    EXPECT_EQ(value_type_size(t), 0);
  }
}

}  // namespace
