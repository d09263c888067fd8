// run_block and the main run: the block's own trace header, the restored
// program counter, the call-stack bottom entries, and the stack limit.
#include <gtest/gtest.h>

#include "interpreter.h"
#include "load_report.h"
#include "zasm.h"

namespace {

// Loads zasm text into a fresh run with tracing on.
void load(Runtime& rt, const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(assemble_report(text, &bytes, &error)) << error;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r", rt.image, &error)) << error;
  rt.settings.trace = 1;
}

// Each statement takes two words, so main is at 0, block at 2 and endblock at 4: the positions the
// tests pass to run_block.
const char* kBlocks = R"(
main:
    end @1
block:
    return @50
endblock:
    end @60
)";

TEST(RunBlock, RunsWithItsOwnHeaderAndRestoresTheCounter) {
  Runtime rt;
  load(rt, kBlocks);
  rt.pc = 1234;  // wherever the interrupted statement was reading
  testing::internal::CaptureStderr();
  // RETURN takes the block's empty entry off the call stack, which ends the block and leaves the
  // depth at 0.
  run_block(rt, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Line\tInstr\tOperand\n50\tRETURN\n");
  EXPECT_EQ(rt.pc, 1234);
  EXPECT_EQ(rt.call_depth, 0);
}

TEST(RunBlock, EmptyPositionRunsNothing) {
  Runtime rt;
  load(rt, kBlocks);
  rt.pc = 7;
  testing::internal::CaptureStderr();
  run_block(rt, kNoPosition);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(rt.pc, 7);
}

TEST(RunBlock, BlockEndingWithEndOfCodeLeavesItsEmptyEntry) {
  Runtime rt;
  load(rt, kBlocks);
  testing::internal::CaptureStderr();
  // End of code stops the block without popping, so its kNoPosition entry stays at the bottom of
  // the stack.
  run_block(rt, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Line\tInstr\tOperand\n60\tEnd of code\n");
  ASSERT_EQ(rt.call_depth, 1);
  EXPECT_EQ(rt.call_stack[0], kNoPosition);
}

TEST(RunBlock, MainRunStartsAtMain) {
  Runtime rt;
  load(rt, ".main start\nother:\n end @1\nstart:\n end @2\n");
  testing::internal::CaptureStderr();
  run_main(rt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Line\tInstr\tOperand\n2\tEnd of code\n");
}

TEST(CallStackDeathTest, TwentySixthEntryIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Runtime rt;
  // The stack may be filled completely; only the push after that exits. The threadsafe style runs
  // the test again in a child process, so this loop fills the stack there too.
  for (int i = 0; i < kCallStackDepth; ++i) push_call(rt, i);
  EXPECT_EQ(rt.call_depth, kCallStackDepth);
  EXPECT_EXIT(push_call(rt, 99), testing::ExitedWithCode(1), "^zar: call stack overflow\n$");
}

}  // namespace
