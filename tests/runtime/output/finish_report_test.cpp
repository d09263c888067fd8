// finish_report: the End of Report block, the no-data notice, No Output and
// the closing of the last page.
#include "output/finish_report.h"

#include <gtest/gtest.h>

#include "runtime/output/pager_fixture.h"

namespace output_test {
namespace {

TEST(FinishReport, NothingPrintedGivesTheNoticeOnAPageWithHeadingAndFooting) {
  PagerFixture f;
  f.heading(kPageHeading, [&] { f.emit("PH\n"); });
  f.heading(kPageFooting, [&] { f.emit("PF\n"); });
  f.heading(kReportHeading, [&] { f.emit("RH\n"); });
  f.heading(kReportFooting, [] {});
  finish_report(f.pager);
  EXPECT_EQ(f.output(), lines(3) + "PH\nRH\nNo data printed for this report." + lines(58) + "PF\n" + lines(2));
  EXPECT_EQ(f.events.block_log, "BACD");
}

// The End of Report block still runs, but without a notice no page is opened, so the page heading
// stays out of the log.
TEST(FinishReport, NoOutputWithNothingPrintedWritesNothingAtAll) {
  PagerFixture f;
  f.pager.settings.no_output = 1;
  f.heading(kPageHeading, [&] { f.emit("PH\n"); });
  f.heading(kReportFooting, [] {});
  finish_report(f.pager);
  EXPECT_EQ(f.output(), "");
  EXPECT_EQ(f.events.block_log, "B");
}

TEST(FinishReport, NoOutputDoesNotHideAReportThatPrinted) {
  PagerFixture f;
  f.pager.settings.no_output = 1;
  f.emit("x\n");
  finish_report(f.pager);
  EXPECT_EQ(f.output(), lines(3) + "x\n" + lines(62));
}

// Whether anything was printed is decided only after this block has run.
TEST(FinishReport, WhatTheEndOfReportBlockPrintsCounts) {
  PagerFixture f;
  f.pager.settings.no_output = 1;
  f.heading(kReportFooting, [&] { f.emit("total\n"); });
  finish_report(f.pager);
  EXPECT_EQ(f.output(), lines(3) + "total\n" + lines(62));
}

// The line end after b passes Lastline 2 and fills the page to 4 lines, so finish_report has
// nothing to add.
TEST(FinishReport, ClosedPageStaysClosed) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 4, .pagewidth = 80, .firstline = 1, .lastline = 2};
  f.emit("a\nb\n");
  ASSERT_EQ(f.pager.state.line, 0);
  finish_report(f.pager);
  EXPECT_EQ(f.output(), "a\nb\n\n\n");
}

}  // namespace
}  // namespace output_test
