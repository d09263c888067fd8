// Randomized page layout: texts of random words, tabs and line ends, with
// random settings. With sound settings every page is Pagelength lines and no
// line is longer than Pagewidth columns; with any settings at all the run
// ends, the report closes its last page, and only the pages between
// Skippages and Maxpages are written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "output/finish_report.h"
#include "output/page_break.h"
#include "runtime/output/pager_fixture.h"

namespace output_test {
namespace {

std::string random_text(std::mt19937& rng) {
  static const char kPieces[][8] = {"a", "word", "longer", "\t", "\n", " ", "xyzzy12", "\n\n"};
  std::string t;
  const int n = static_cast<int>(rng() % 12);
  for (int i = 0; i < n; ++i) t += kPieces[rng() % 8];
  return t;
}

// Columns a line takes, with tabs to the next of 9, 17, 25 ...
int columns(const std::string& line) {
  int col = 1;
  for (char c : line) col = c == '\t' ? ((col + 7) & ~7) + 1 : col + 1;
  return col - 1;
}

TEST(PagerRandom, SoundSettingsGiveFullPagesOfBoundedLines) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    PagerFixture f;
    const int16_t length = static_cast<int16_t>(3 + rng() % 20);
    const int16_t first = static_cast<int16_t>(1 + rng() % (length - 1));
    const int16_t last = static_cast<int16_t>(first + rng() % (length - first));
    const int16_t width = static_cast<int16_t>(8 + rng() % 40);
    f.pager.settings = {.pagelength = length, .pagewidth = width, .firstline = first, .lastline = last};
    const int calls = static_cast<int>(rng() % 40);
    for (int i = 0; i < calls; ++i) {
      if (rng() % 10 == 0) page_break(f.pager);
      else f.emit(random_text(rng));
    }
    finish_report(f.pager);
    const std::string out = f.output();
    int line_ends = 0;
    size_t start = 0;
    for (size_t i = 0; i <= out.size(); ++i) {
      if (i == out.size() || out[i] == '\n') {
        // A tab may end past the width; a line's text before its last tab fits.
        const std::string line = out.substr(start, i - start);
        const size_t tab = line.find_last_of('\t');
        const std::string before = tab == std::string::npos ? line : line.substr(0, tab);
        EXPECT_LE(columns(before), width) << "round " << round;
        if (i < out.size()) ++line_ends;
        start = i + 1;
      }
    }
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n') << "round " << round;
    EXPECT_EQ(line_ends, f.pager.state.pages_done * length) << "round " << round;
    EXPECT_EQ(f.pager.state.line, 0);
  }
}

TEST(PagerRandom, AnySettingsEndTheRun) {
  std::mt19937 rng(std::getenv("ZAR_RANDOM_SEED") ? std::atoi(std::getenv("ZAR_RANDOM_SEED")) : 7);
  const int rounds = std::getenv("ZAR_RANDOM_ROUNDS") ? std::atoi(std::getenv("ZAR_RANDOM_ROUNDS")) : 300;
  auto any = [&] { return static_cast<int16_t>(static_cast<int>(rng() % 80) - 20); };
  int finished = 0, whole_line_checks = 0;
  for (int round = 0; round < rounds; ++round) {
    PagerFixture f;
    const PageSettings set{.pagelength = any(), .pagewidth = any(), .firstline = any(), .lastline = any(),
                           .maxpages = any(), .skippages = any()};
    f.pager.settings = set;
    // Headings that fill lines or take several, footings with and without
    // their own line ends.
    static const char* const kHeadings[] = {"H", "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", "H\nH\n", ""};
    static const char* const kFootings[] = {"F\n", "F", "F\nF\nF\n", "\t"};
    const char* heading = kHeadings[rng() % 4];
    const std::string footing = kFootings[rng() % 4];
    f.heading(kPageHeading, [&f, heading] { f.emit(heading); });
    f.heading(kPageFooting, [&f, footing] { f.emit(footing); });
    // Whether a page is written is decided as each text starts: nothing may
    // reach the output while the pages before Skippages are laid out, and
    // nothing more once a text starts after page Maxpages.
    std::string::size_type at_maxpages = std::string::npos;
    auto before_call = [&] {
      const int32_t done = f.pager.state.pages_done;
      if (done < set.skippages) {
        EXPECT_EQ(f.output(), "") << "round " << round;
      }
      if (set.maxpages >= 0 && done >= set.maxpages && at_maxpages == std::string::npos)
        at_maxpages = f.output().size();
    };
    try {
      for (int i = 0; i < 30; ++i) {
        before_call();
        if (rng() % 8 == 0) page_break(f.pager);
        else if (rng() % 8 == 0) skip_to_line(f.pager, any());
        else f.emit(random_text(rng));
      }
      before_call();
      finish_report(f.pager);
    } catch (const FakePageEvents::CallStackOverflow&) {
      // A heading that ends its own page and prints on opens the next one
      // from inside itself; zar stops there with "call stack overflow".
      continue;
    }
    ++finished;
    // Every call returned or stopped at the depth of the call stack, and
    // the run ended with no page open and $page in step. (A heading that
    // ends its page leaves the line end that closed the last page on line
    // 1 of no page, below Firstline.)
    const std::string out = f.output();
    EXPECT_TRUE(f.pager.state.line == 0 || f.pager.state.line < set.firstline) << "round " << round;
    EXPECT_EQ(f.events.page, f.pager.state.pages_done + 1) << "round " << round;
    if (set.maxpages == 0) {
      EXPECT_EQ(out, "") << "round " << round;
    }
    if (at_maxpages != std::string::npos) {
      EXPECT_EQ(out.size(), at_maxpages) << "round " << round;
    }
    // Pages end in whole lines when their footing does: the last line of
    // the output is ended. Not so when text is written with no page open:
    // when no page is ever opened (Firstline below 1), or the heading fills
    // the page body and ends its own page; nor when writing stopped at
    // Maxpages in the middle of a text.
    const std::string h = heading;
    const int width = set.pagewidth < 1 ? 1 : set.pagewidth;
    const int long_heading = static_cast<int>(h.size()) > width ? static_cast<int>(h.size()) / width + 1 : 0;
    const int heading_lines = h == "H\nH\n" ? 2 : long_heading;
    const bool heading_ends_page = set.lastline >= set.firstline && heading_lines > set.lastline - set.firstline;
    if (footing.back() == '\n' && set.firstline >= 1 && !heading_ends_page &&
        (set.maxpages < 0 || f.pager.state.pages_done <= set.maxpages)) {
      ++whole_line_checks;
      EXPECT_TRUE(out.empty() || out.back() == '\n') << "round " << round;
    }
  }
  // Most rounds get to the end; many of them are checked for whole lines.
  EXPECT_GT(finished, rounds / 2);
  EXPECT_GT(whole_line_checks, rounds / 10);
}

}  // namespace
}  // namespace output_test
