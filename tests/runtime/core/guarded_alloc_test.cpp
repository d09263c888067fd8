// The guarded allocation: zero-filled blocks, and the fatal message naming
// the purpose of the block that could not be had, for each loader table.
#include "guarded_alloc.h"

#include <gtest/gtest.h>

#include "load_report.h"
#include "report_model.h"

namespace {

TEST(GuardedAlloc, BlocksAreZeroFilled) {
  Owned<unsigned char[]> block(static_cast<unsigned char*>(guarded_alloc(64, "test")));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  Owned<char[]> copy(guarded_text_copy("abc"));
  EXPECT_STREQ(copy.get(), "abc");
}

std::vector<uint8_t> report_with_every_table() {
  ReportModel m;
  m.code = {30, 1};
  m.files = {{"f", 0, 0, 0}};
  m.vars = {{"v", -1, 0, 0, 3, 8, 8, 1, -1, -1}};
  m.procs = {{"p", 0}};
  m.strings = {"path"};
  m.constants = {1.0};
  return write_report(m);
}

void load_with_failure_at(long nth) {
  std::vector<uint8_t> bytes = report_with_every_table();
  guarded_alloc_fail_at(nth);
  ReportImage im;
  std::string message;
  load_report(bytes.data(), bytes.size(), "r", im, &message);
  guarded_alloc_fail_at(0);
}

TEST(GuardedAllocDeathTest, ExhaustionNamesTheBlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* purposes[] = {"pcode", "FILE symbol table", "field, variable, parameter table", "procedure table",
                            "string table", "string constant", "constant table", "string space"};
  for (long n = 1; n <= 8; ++n) {
    SCOPED_TRACE(purposes[n - 1]);
    EXPECT_EXIT(load_with_failure_at(n), testing::ExitedWithCode(1),
                std::string("^zar: not enough memory for ") + purposes[n - 1] + "\n$");
  }
}

TEST(GuardedAlloc, LoadingTakesEightBlocks) {
  // The death test above names the eight allocations; a ninth does not exist.
  load_with_failure_at(9);
  std::vector<uint8_t> bytes = report_with_every_table();
  ReportImage im;
  std::string message;
  EXPECT_TRUE(load_report(bytes.data(), bytes.size(), "r", im, &message));
}

}  // namespace
