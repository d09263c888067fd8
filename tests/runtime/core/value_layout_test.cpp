// The Value record: 12 bytes, type and flag words, then the payload, which
// holds a number or a text reference at any 2-byte-aligned place.
#include "values/value.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

TEST(ValueLayout, TwelveBytesInStoredOrder) {
  EXPECT_EQ(sizeof(Value), 12u);
  EXPECT_EQ(offsetof(Value, type), 0u);
  EXPECT_EQ(offsetof(Value, flags), 2u);
  EXPECT_EQ(offsetof(Value, payload), 4u);
}

TEST(ValueLayout, PayloadHoldsANumberOrAText) {
  std::vector<Value> stack(3);  // neighbours in an array: payloads at 4 mod 8
  char text[] = "abc";
  stack[1].type = static_cast<int16_t>(ValueType::Real);
  value_set_number(stack[1], 2.5);
  stack[2].type = static_cast<int16_t>(ValueType::String);
  stack[2].flags = kValueLiteral;
  value_set_text(stack[2], text);
  EXPECT_EQ(value_number(stack[1]), 2.5);
  EXPECT_STREQ(value_text(stack[2]), "abc");
  Value copy = stack[1];
  EXPECT_EQ(value_number(copy), 2.5);
}

}  // namespace
