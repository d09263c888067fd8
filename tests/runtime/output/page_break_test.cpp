// page_break and skip_to_line: the line ends of BP and SKIP.
#include "output/page_break.h"

#include <gtest/gtest.h>

#include "runtime/output/pager_fixture.h"

namespace output_test {
namespace {

TEST(SkipToLine, MovesForwardOnly) {
  struct Case { int from; int32_t to; int line_after; int line_ends; } cases[] = {
      {12, 10, 12, 0},   // already past: nothing
      {12, 12, 12, 0},
      {12, 20, 20, 8},
      {12, 66, 12, 0},   // not below Pagelength 66
      {12, 63, 63, 51},  // Lastline itself is allowed
      {12, 64, 12, 0},   // beyond Lastline
      {12, 0, 12, 0},
      {12, -3, 12, 0},
  };
  for (const Case& c : cases) {
    PagerFixture f;
    f.emit(lines(c.from - 4));
    ASSERT_EQ(f.pager.state.line, c.from);
    skip_to_line(f.pager, c.to);
    EXPECT_EQ(f.pager.state.line, c.line_after) << "skip to " << c.to;
    // The 3 line ends above Firstline, those emitted and those of the skip add up: from 12 to 20
    // that is 3 + 8 + 8 = 19.
    EXPECT_EQ(f.output(), lines(3 + c.from - 4 + c.line_ends)) << "skip to " << c.to;
  }
}

TEST(SkipToLine, OpensAPageWhenNoneIsOpen) {
  PagerFixture f;
  f.heading(kPageHeading, [&] { f.emit("H\n"); });
  skip_to_line(f.pager, 10);
  EXPECT_EQ(f.pager.state.line, 10);
  EXPECT_EQ(f.output(), lines(3) + "H\n" + lines(5));
}

TEST(SkipToLine, StopsWhenAHeadingMovesLastlineBelowTheTarget) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 20, .pagewidth = 80, .firstline = 2, .lastline = 15};
  f.heading(kPageHeading, [&] { f.pager.settings.lastline = 5; });
  skip_to_line(f.pager, 10);
  EXPECT_EQ(f.pager.state.line, 3);
  EXPECT_EQ(f.output(), lines(2));
}

TEST(PageBreak, WithNoPageOpenGivesAnEmptyPage) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 5, .pagewidth = 80, .firstline = 2, .lastline = 3};
  f.heading(kPageHeading, [&] { f.emit("H\n"); });
  page_break(f.pager);
  // One line end above Firstline 2, one after H and three to fill the page make Pagelength 5.
  EXPECT_EQ(f.output(), "\nH\n\n\n\n");
  EXPECT_EQ(f.pager.state.line, 0);
  EXPECT_EQ(f.pager.state.pages_done, 1);
}

TEST(PageBreak, PastLastlineEndsThePageOnTheNextLine) {
  PagerFixture f;
  f.heading(kPageFooting, [&] { f.emit("F\n"); });
  f.emit("a");
  f.pager.settings.lastline = 2;
  page_break(f.pager);
  EXPECT_EQ(f.output(), lines(3) + "a\nF\n" + lines(61));
  EXPECT_EQ(f.pager.state.line, 0);
}

}  // namespace
}  // namespace output_test
