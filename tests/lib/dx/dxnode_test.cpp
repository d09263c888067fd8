// Tests of the index node layout: byte order of the stored numbers, node
// capacities and field offsets.
#include <gtest/gtest.h>

#include "dx/dxnode.h"

namespace {

// The 32-bit number starts at the odd address b + 1, so storing and reading must not depend on
// alignment.
TEST(DxNode, NumbersAreLittleEndianAtAnyPosition) {
  uint8_t b[7] = {};
  dx::put32(b + 1, 0x12345678);
  EXPECT_EQ(b[1], 0x78);
  EXPECT_EQ(b[2], 0x56);
  EXPECT_EQ(b[3], 0x34);
  EXPECT_EQ(b[4], 0x12);
  EXPECT_EQ(dx::get32(b + 1), 0x12345678);
  dx::put16(b + 5, -2);
  EXPECT_EQ(b[5], 0xFE);
  EXPECT_EQ(b[6], 0xFF);
  EXPECT_EQ(dx::get16(b + 5), -2);
  dx::put32(b, -1);
  EXPECT_EQ(dx::get32(b), -1);
}

// The head, m children and m entries share 512 bytes, so m is 506 / (4 + esize) rounded down to an
// even number: 12 gives 31, hence 30; 250 gives 1, hence 0.
TEST(DxNode, CapacityIsEvenAndFits) {
  struct Case {
    int esize, m;
  } cases[] = {{8, 42}, {24, 18}, {6, 50}, {12, 30}, {249, 2}, {250, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(dx::node_capacity(c.esize), c.m) << c.esize;
    if (c.m > 0) {
      EXPECT_LE(dx::entry_offset(c.m, c.esize, c.m), dx::kBlockSize);
    }
  }
}

TEST(DxNode, FieldOffsets) {
  EXPECT_EQ(dx::child_offset(0), 2);
  EXPECT_EQ(dx::child_offset(18), 74);
  EXPECT_EQ(dx::entry_offset(18, 24, 0), 6 + 4 * 18);
  // Slot 127, the last four bytes of the first block.
  EXPECT_EQ(dx::root_offset(dx::kFreeListSlot), 508);
}

}  // namespace
