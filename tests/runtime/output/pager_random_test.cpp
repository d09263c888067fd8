// Randomized page layout: texts of random words, tabs and line ends, with
// random settings. With sound settings every page is Pagelength lines and no
// line is longer than Pagewidth columns; with any settings at all the run
// ends and the report closes its last page.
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
  for (int round = 0; round < rounds; ++round) {
    PagerFixture f;
    f.pager.settings = {.pagelength = any(), .pagewidth = any(), .firstline = any(), .lastline = any(),
                        .maxpages = any(), .skippages = any()};
    // Headings that fill lines or take several, footings with and without
    // their own line ends.
    static const char* const kHeadings[] = {"H", "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH", "H\nH\n", ""};
    static const char* const kFootings[] = {"F\n", "F", "F\nF\nF\n", "\t"};
    const char* heading = kHeadings[rng() % 4];
    const char* footing = kFootings[rng() % 4];
    f.heading(kPageHeading, [&f, heading] { f.emit(heading); });
    f.heading(kPageFooting, [&f, footing] { f.emit(footing); });
    try {
      for (int i = 0; i < 30; ++i) {
        if (rng() % 8 == 0) page_break(f.pager);
        else if (rng() % 8 == 0) skip_to_line(f.pager, any());
        else f.emit(random_text(rng));
      }
      finish_report(f.pager);
    } catch (const FakePageEvents::CallStackOverflow&) {
      // A heading that ends its own page and prints on opens the next one
      // from inside itself; zar stops there with "call stack overflow".
      continue;
    }
    // Reaching this line is the test: every call returned or stopped at
    // the depth of the call stack.
  }
}

}  // namespace
}  // namespace output_test
