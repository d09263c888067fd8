// The Value record: 12 bytes, type and flag words, then the payload.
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
  stack[1].payload.number = 2.5;
  stack[2].type = static_cast<int16_t>(ValueType::String);
  stack[2].flags = kValueLiteral;
  stack[2].payload.text = text;
  EXPECT_EQ(stack[1].payload.number, 2.5);
  EXPECT_STREQ(stack[2].payload.text, "abc");
  Value copy = stack[1];
  EXPECT_EQ(copy.payload.number, 2.5);
}

}  // namespace
