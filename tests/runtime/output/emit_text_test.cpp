// emit_text: line breaks, tabs, page opening and closing, page selection,
// and settings that would otherwise stall the page machinery.
#include "output/emit_text.h"

#include <gtest/gtest.h>

#include "output/finish_report.h"
#include "output/page_break.h"
#include "runtime/output/pager_fixture.h"

namespace output_test {
namespace {

TEST(EmitText, FirstTextLandsOnFirstlineAndFinishFillsThePage) {
  PagerFixture f;
  f.emit("hello");
  EXPECT_EQ(f.line(), 4);
  EXPECT_EQ(f.column(), 6);
  finish_report(f.pager);
  EXPECT_EQ(f.output(), lines(3) + "hello" + lines(63));
  EXPECT_EQ(f.pager.state.line, 0);
  EXPECT_EQ(f.pager.state.pages_done, 1);
  EXPECT_EQ(f.events.page, 2);
}

TEST(EmitText, ReportHeadingRunsFirstAndItsFirstCharacterOpensThePage) {
  PagerFixture f;
  f.heading(kPageHeading, [&] { f.emit("PH\n"); });
  f.heading(kReportHeading, [&] { f.emit("RH\n"); });
  f.emit("x");
  EXPECT_EQ(f.output(), lines(3) + "PH\nRH\nx");
  EXPECT_EQ(f.events.block_log, "AC");
}

TEST(EmitText, EmptyTextStillStartsTheReport) {
  PagerFixture f;
  f.heading(kReportHeading, [&] {});
  f.emit("");
  EXPECT_EQ(f.events.block_log, "A");
  EXPECT_FALSE(f.pager.state.nothing_printed);
  EXPECT_EQ(f.output(), "");
  EXPECT_EQ(f.pager.state.line, 0);  // no character, so no page yet
}

TEST(EmitText, TextEndsAtItsFirstNul) {
  PagerFixture f;
  f.emit(std::string_view("ab\0cd", 5));
  EXPECT_EQ(f.output(), lines(3) + "ab");
}

TEST(EmitText, LongTextBreaksAfterPagewidth) {
  PagerFixture f;
  f.emit(std::string(85, 'a'));
  EXPECT_EQ(f.output(), lines(3) + std::string(80, 'a') + "\n" + std::string(5, 'a'));
  EXPECT_EQ(f.line(), 5);
  EXPECT_EQ(f.column(), 6);
}

TEST(EmitText, TabMovesToTheNextTabColumnAndIsWrittenAsIs) {
  struct Case { int before; int after; } cases[] = {{1, 9}, {9, 17}, {5, 9}, {8, 9}, {16, 17}};
  for (const Case& c : cases) {
    PagerFixture f;
    f.emit(std::string(static_cast<size_t>(c.before - 1), ' ') + "\t");
    EXPECT_EQ(f.pager.state.column, c.after) << "tab in column " << c.before;
    EXPECT_EQ(f.output(), lines(3) + std::string(static_cast<size_t>(c.before - 1), ' ') + "\t");
  }
}

TEST(EmitText, HeadingLongerThanThePageWidthWraps) {
  PagerFixture f;
  f.pager.settings.pagewidth = 20;
  f.heading(kPageHeading, [&] { f.emit(std::string(25, 'H') + "\n"); });
  f.emit("body");
  EXPECT_EQ(f.output(), lines(3) + std::string(20, 'H') + "\n" + std::string(5, 'H') + "\nbody");
  EXPECT_EQ(f.line(), 6);
}

TEST(EmitText, FootingRunsOnTheLastPageWithItsPageNumber) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 10, .pagewidth = 80, .firstline = 2, .lastline = 6};
  f.heading(kPageFooting, [&] { f.emit("page " + std::to_string(f.events.page) + "\n"); });
  f.emit("a\nb\nc\nd\ne\nf\ng");
  finish_report(f.pager);
  EXPECT_EQ(f.output(), "\na\nb\nc\nd\ne\npage 1\n\n\n\n"
                        "\nf\ng\n\n\n\npage 2\n\n\n\n");
  EXPECT_EQ(f.events.page, 3);
  EXPECT_EQ(f.pager.state.pages_done, 2);
}

// Pagelength 10, body on lines 2 to 8; each page: heading, one body line, BP.
struct PagedRun {
  PagerFixture f;
  explicit PagedRun(int16_t skip, int16_t max, int pages) {
    f.pager.settings = {.pagelength = 10, .pagewidth = 80, .firstline = 2, .lastline = 8,
                        .maxpages = max, .skippages = skip};
    f.heading(kPageHeading, [this] { f.emit("H" + std::to_string(f.events.page) + "\n"); });
    f.heading(kPageFooting, [this] { f.emit("F" + std::to_string(f.events.page) + "\n"); });
    for (int k = 1; k <= pages; ++k) {
      f.emit("body" + std::to_string(k) + "\n");
      page_break(f.pager);
    }
    finish_report(f.pager);
  }
};

std::string paged_page(int k) {
  std::string n = std::to_string(k);
  return "\nH" + n + "\nbody" + n + "\n" + lines(5) + "F" + n + "\n\n";
}

TEST(EmitText, SkippagesAndMaxpagesWriteOnlyTheChosenPages) {
  struct Case { int16_t skip, max; std::string expected; } cases[] = {
      {0, -1, paged_page(1) + paged_page(2) + paged_page(3) + paged_page(4)},
      {2, 3, paged_page(3)},
      {1, -1, paged_page(2) + paged_page(3) + paged_page(4)},
      {0, 2, paged_page(1) + paged_page(2)},
      {0, 0, ""},
      {4, -1, ""},
      {3, 2, ""},
  };
  for (const Case& c : cases) {
    PagedRun run(c.skip, c.max, 4);
    EXPECT_EQ(run.f.output(), c.expected) << "skip " << c.skip << " max " << c.max;
    EXPECT_EQ(run.f.events.page, 5) << "every page is laid out";
    EXPECT_EQ(run.f.events.block_log, "CDCDCDCD");
  }
}

TEST(EmitText, SettingsTakeEffectWhenTheyAreNextRead) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 6, .pagewidth = 80, .firstline = 2, .lastline = 3};
  f.emit("abcdef");
  f.pager.settings.pagewidth = 8;  // the next character: the line holds 8
  f.emit("ghij");
  EXPECT_EQ(f.output(), "\nabcdefgh\nij");
  // Maxpages is read at the start of each emit_text, for all of its text:
  // the call that ends page 1 also writes what it puts on page 2; the next
  // call writes nothing.
  f.pager.settings.maxpages = 1;
  f.emit("\nnext\n");
  EXPECT_EQ(f.output(), "\nabcdefgh\nij\n\n\n\n\nnext\n");
  EXPECT_EQ(f.pager.state.pages_done, 1);
  f.emit("more");
  EXPECT_EQ(f.output(), "\nabcdefgh\nij\n\n\n\n\nnext\n");
  EXPECT_EQ(f.pager.state.line, 3);
}

TEST(EmitText, FirstlineRaisedMidPageReopensThePage) {
  PagerFixture f;
  f.heading(kPageHeading, [&] { f.emit("H\n"); });
  f.emit("a\n" + lines(5));  // heading on 4, a on 5, now on line 11
  ASSERT_EQ(f.pager.state.line, 11);
  f.pager.settings.firstline = 15;
  f.emit("x");
  EXPECT_EQ(f.output(), lines(3) + "H\na\n" + lines(5) + lines(3) + "H\nx");
  EXPECT_EQ(f.events.block_log, "CC");
  EXPECT_EQ(f.pager.state.line, 16);
}

TEST(EmitText, FirstlineZeroNeverOpensAPageButLastlineStillEndsThem) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 5, .pagewidth = 80, .firstline = 0, .lastline = 3};
  f.heading(kPageHeading, [&] { f.emit("H\n"); });
  f.emit("a\nb\nc\nd\ne");
  EXPECT_EQ(f.output(), "a\nb\nc\nd\n\n\ne");
  EXPECT_EQ(f.events.block_log, "");
  EXPECT_EQ(f.pager.state.pages_done, 1);
}

TEST(EmitText, WidthBelowOneGivesOneCharacterPerLine) {
  for (int16_t width : {0, -5}) {
    PagerFixture f;
    f.pager.settings.pagewidth = width;
    f.emit("abc");
    EXPECT_EQ(f.output(), lines(3) + "a\nb\nc") << "width " << width;
  }
}

TEST(EmitText, HeadingThatFillsTheOnlyBodyLineDoesNotLoop) {
  // Firstline = Lastline: every line break before the character would end
  // the page, and the next page's heading fills the line again.
  PagerFixture f;
  f.pager.settings = {.pagelength = 6, .pagewidth = 10, .firstline = 2, .lastline = 2};
  f.heading(kPageHeading, [&] { f.emit(std::string(10, 'H')); });
  f.emit("x");
  EXPECT_EQ(f.output(), "\n" + std::string(10, 'H') + "\n" + lines(4) + "\n" + std::string(10, 'H') + "x");
  EXPECT_EQ(f.pager.state.pages_done, 1);
}

TEST(EmitText, HeadingThatEndsItsOwnPageDoesNotLoop) {
  // The body holds lines 3 and 4, the heading takes both and ends the page;
  // the footing leaves the column past the width of 0, so every attempt to
  // place a character breaks the line and opens (and ends) another page.
  PagerFixture f;
  // Pagelength 4: no bottom margin after the footing resets the column.
  f.pager.settings = {.pagelength = 4, .pagewidth = 0, .firstline = 3, .lastline = 4};
  f.heading(kPageHeading, [&] { f.emit("H\nH\n"); });
  f.heading(kPageFooting, [&] { f.emit("F"); });
  f.emit("x");
  // x opens page 1, whose heading ends it; x does not fit after the footing,
  // so the line breaks and page 2 opens and ends the same way; two pages
  // have ended for x, so it is written where it is.
  const std::string page = "\n\nH\nH\nF";
  EXPECT_EQ(f.output(), page + page + "x");
  EXPECT_EQ(f.pager.state.pages_done, 2);
}

TEST(EmitText, HeadingTextAfterItsOwnPageEndOpensTheNextPage) {
  // The heading's third line no longer fits on its page: it opens the next
  // one, whose heading runs inside the first, and so on until the blocks
  // nest deeper than the call stack holds (zar stops there).
  PagerFixture f;
  f.pager.settings = {.pagelength = 4, .pagewidth = 80, .firstline = 2, .lastline = 3};
  f.heading(kPageHeading, [&] { f.emit("H1\nH2\nH3\n"); });
  EXPECT_THROW(f.emit("x"), FakePageEvents::CallStackOverflow);
  std::string pages;
  for (int i = 0; i < 24; ++i) pages += "\nH1\nH2\n\n";
  EXPECT_EQ(f.output(), pages + "\n");
  EXPECT_EQ(f.pager.state.pages_done, 24);
}

TEST(EmitText, FootingTextBeforeFirstlineOpensAPage) {
  // The footing raises Firstline beyond its own line: its first character
  // opens a page, top margin and heading included.
  PagerFixture f;
  f.pager.settings = {.pagelength = 9, .pagewidth = 80, .firstline = 2, .lastline = 3};
  f.heading(kPageHeading, [&] { f.emit("H\n"); });
  f.heading(kPageFooting, [&] {
    f.pager.settings.firstline = 10;
    f.emit("F\n");
  });
  f.emit("x\n");
  EXPECT_EQ(f.output(), "\nH\nx\n" + lines(5) + "H\nF\n");
  EXPECT_EQ(f.events.block_log, "CDC");
  EXPECT_EQ(f.pager.state.line, 0);
}

TEST(EmitText, PageBreakOnLine20FillsThePage) {
  PagerFixture f;
  f.emit(lines(16));
  ASSERT_EQ(f.pager.state.line, 20);
  page_break(f.pager);
  EXPECT_EQ(f.output(), lines(66));
  EXPECT_EQ(f.pager.state.line, 0);
}

TEST(EmitText, PageBreakRightAfterAPageEndGivesAnEmptyPage) {
  PagerFixture f;
  f.pager.settings = {.pagelength = 6, .pagewidth = 80, .firstline = 2, .lastline = 4};
  f.heading(kPageHeading, [&] { f.emit("H\n"); });
  f.heading(kPageFooting, [&] { f.emit("F\n"); });
  f.emit("a");
  page_break(f.pager);
  page_break(f.pager);
  EXPECT_EQ(f.output(), "\nH\na\n\nF\n\n" "\nH\n\n\nF\n\n");
}

TEST(EmitText, LastlineAlreadyPassedRunsOnWithoutPageBreaks) {
  PagerFixture f;
  f.heading(kPageFooting, [&] { f.emit("F\n"); });
  f.emit(lines(16));
  f.pager.settings.lastline = 10;
  for (int i = 0; i < 100; ++i) f.emit("x\n");
  EXPECT_EQ(f.pager.state.line, 120);
  EXPECT_EQ(f.pager.state.pages_done, 0);
  // The closing of the report cannot count up to Lastline: the page ends on
  // the line it has reached.
  finish_report(f.pager);
  std::string body;
  for (int i = 0; i < 100; ++i) body += "x\n";
  EXPECT_EQ(f.output(), lines(3) + lines(16) + body + "F\n");
  EXPECT_EQ(f.pager.state.line, 0);
  EXPECT_EQ(f.pager.state.pages_done, 1);
}

TEST(EmitText, LastlineSetAheadAgainEndsThePageThere) {
  PagerFixture f;
  f.emit(lines(16));  // line 20
  f.pager.settings.lastline = 10;
  f.emit(lines(5));   // line 25
  f.pager.settings.lastline = 30;
  f.pager.settings.pagelength = 32;
  f.emit(lines(6));   // lines 25..30 end; the page ends after line 30
  EXPECT_EQ(f.pager.state.line, 0);
  EXPECT_EQ(f.output(), lines(3) + lines(16) + lines(5) + lines(6) + lines(2));
}

TEST(EmitText, PagelengthSmallerThanTheMarginsStillEndsTheReport) {
  // -l2 gives Pagelength 2 and Lastline -1 with Firstline 4.
  PagerFixture f;
  f.pager.settings.pagelength = 2;
  f.pager.settings.lastline = -1;
  f.heading(kPageFooting, [&] { f.emit("F"); });
  f.emit("x\ny");
  finish_report(f.pager);
  EXPECT_EQ(f.output(), lines(3) + "x\ny\nF");
  EXPECT_EQ(f.pager.state.line, 0);
}

TEST(EmitText, FirstlineAfterLastlineStillEndsTheReport) {
  PagerFixture f;
  f.pager.settings.firstline = 10;
  f.pager.settings.lastline = 5;
  f.emit("x");
  finish_report(f.pager);
  EXPECT_EQ(f.output(), lines(9) + "x\n" + lines(56));
  EXPECT_EQ(f.pager.state.pages_done, 1);
}

TEST(EmitText, SpecialVariablesFollowThePage) {
  PagerFixture f;
  int32_t footing_line = -1, footing_column = -1;
  f.pager.settings = {.pagelength = 8, .pagewidth = 80, .firstline = 2, .lastline = 4};
  f.heading(kPageFooting, [&] {
    footing_line = f.line();
    footing_column = f.column();
  });
  f.emit("ab");
  EXPECT_EQ(f.line(), 2);
  EXPECT_EQ(f.column(), 3);
  f.emit("\n\n\n");
  EXPECT_EQ(footing_line, 5);
  EXPECT_EQ(footing_column, 1);
  EXPECT_EQ(f.line(), 0);
  EXPECT_EQ(f.events.page, 2);
}

}  // namespace
}  // namespace output_test
