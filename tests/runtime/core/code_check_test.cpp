// The load-time code walk: what it accepts, where it finds faults, and how
// it reads expressions (nested subscripts, lookups, unknown codes).
#include "code_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CodeView view(const std::vector<int16_t>& code, int tables = 2) {
  return CodeView{code.data(), static_cast<int>(code.size()), tables, tables, tables, tables};
}

TEST(ScanExpression, FindsTheEndMarker) {
  struct Case {
    std::vector<int16_t> code;
    bool ok;
    int end;
  } cases[] = {
      {{32}, true, 1},
      {{50, 0, 50, 1, 71, 32}, true, 6},
      {{-1}, true, 1},
      {{52, 1, 50, 0, 32, 32}, true, 6},           // element with its subscript
      {{52, 1, 52, 0, 50, 0, 32, 32, 32}, true, 9}, // nested subscripts
      {{52, 1, 50, 0, -1, 32}, true, 6},           // -1 also ends a subscript
      {{94, 51, 1, 32}, true, 4},                  // lookup of a field
      {{94, 52, 1, 50, 0, 32, 32}, true, 7},       // lookup of an element
      {{94, 7, 50, 0, 32}, true, 5},               // bad lookup kind: the rest reads as codes
      {{11, 12, 999, 32}, true, 4},                // unknown codes are skipped
      {{54, 1, 55, 0, 56, 1, 32}, true, 7},
      {{50, 2, 32}, false, 0},                     // constant index out of range
      {{51, -1, 32}, false, 0},
      {{53, 5, 32}, false, 0},
      {{54, 2, 32}, false, 0},
      {{50, 0}, false, 0},                         // no end marker
      {{52, 0, 32}, false, 0},                     // the subscript's end only
      {{50}, false, 0},                            // operand missing
      {{94, 51}, false, 0},
  };
  for (const Case& c : cases) {
    CodeCheck check;
    int end = 0;
    bool ok = scan_expression(view(c.code), 0, &end, check);
    EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.code);
    if (ok) {
      EXPECT_EQ(end, c.end) << testing::PrintToString(c.code);
    }
    else EXPECT_FALSE(check.reason.empty());
  }
}

TEST(CheckReportCode, MarksWhatItReaches) {
  // 0: CALL 6; 3: End of code; 5: unreachable word; 6: RETURN
  std::vector<int16_t> code = {2, 1, 6, 30, 2, 777, 3, 3};
  CodeCheck check = check_report_code(view(code), 0);
  ASSERT_TRUE(check.ok) << check.reason;
  EXPECT_EQ(check.regions[0], CodeRegion::Statement);
  EXPECT_EQ(check.regions[3], CodeRegion::Statement);
  EXPECT_EQ(check.regions[5], CodeRegion::None);
  EXPECT_EQ(check.regions[6], CodeRegion::Statement);
}

TEST(CheckReportCode, ReportsWhereTheFaultIs) {
  std::vector<int16_t> code = {30, 1, 1, 2, 40};  // GOTO at 2 is unreachable: fine
  EXPECT_TRUE(check_report_code(view(code), 0).ok);
  CodeCheck bad = check_report_code(view(code), 2);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.position, 4);
  EXPECT_EQ(bad.reason, "statement target out of range");
}

TEST(CheckReportCode, SelectDataIsCheckedAsData) {
  // 0: SELECT all records of file 0, continue at 8, condition at 10, tree at
  // 13, sort list at 20; 8: End of code.
  const std::vector<int16_t> good = {10, 1, 2, 0, 8, 10, 13, 20,  //
                                     30, 2,                       //
                                     50, 0, 32,                   // condition
                                     84, 16, 18, 51, 0, 50, 1,    // tree: var 0 = constant 1
                                     51, 1, 1, 31};               // sort: var 1 ascending
  CodeCheck check = check_report_code(view(good), 0);
  ASSERT_TRUE(check.ok) << check.reason;
  EXPECT_EQ(check.regions[10], CodeRegion::Expression);
  EXPECT_EQ(check.regions[13], CodeRegion::TreeNode);
  EXPECT_EQ(check.regions[16], CodeRegion::TreeNode);
  EXPECT_EQ(check.regions[20], CodeRegion::SortList);
  struct Damage {
    int at;
    int16_t word;
    const char* reason;
  } damages[] = {
      {4, 40, "statement target out of range"},
      {5, 99, "condition out of range"},
      {11, 5, "constant index out of range"},
      {14, 13, "condition tree node reached twice"},
      {15, 16, "condition tree node reached twice"},
      {17, 9, "VAR index out of range"},
      {7, 30, "sort list runs past the end of the code"},
      {21, 5, "VAR index out of range"},
      {23, 52, "operand runs past the end of the code"},
  };
  for (const Damage& d : damages) {
    std::vector<int16_t> code = good;
    code[d.at] = d.word;
    CodeCheck bad = check_report_code(view(code), 0);
    EXPECT_FALSE(bad.ok) << d.at;
    EXPECT_EQ(bad.reason, d.reason) << d.at;
  }
}

}  // namespace
