// The quick ways of the pager against its general way: a text written
// straight into the output buffer (emit_room, emit_placed) and a lone line
// end must leave the output, the page state, $line, $column, $page and the
// blocks run exactly as emit_text's character walk does. The general way is
// reached by handing emit_text the text with a NUL after it, where the text
// ends all the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "output/emit_text.h"
#include "output/finish_report.h"
#include "output/page_break.h"
#include "runtime/output/pager_fixture.h"

namespace output_test {
namespace {

// One pager and the way its texts go.
struct Side {
  PagerFixture f;
  bool quick = false;
  std::string log;  // what the blocks saw, in order

  void put(const std::string& text) {
    if (!quick) {
      emit_text(f.pager, std::string_view(text.c_str(), text.size() + 1));
      return;
    }
    if (text.size() < kRoomMax) {
      if (char* room = emit_room(f.pager, text.size() + 1)) {
        std::memcpy(room, text.data(), text.size());
        emit_placed(f.pager, room, text.size());
        return;
      }
    }
    emit_text(f.pager, text);
  }
  void note(char what) {
    log += what;
    log += std::to_string(f.line()) + ":" + std::to_string(f.column()) + ":" + std::to_string(f.events.page) + " ";
  }
};

std::string random_text(std::mt19937& rng) {
  static const char* const kPieces[] = {"a", "word", "longer", "\t", "\n", " ", "xyzzy12", "\n\n",
                                        "0123456789012345678901234567890123456789"};
  std::string t;
  switch (rng() % 4) {
    case 0: return "\n";
    case 1: {  // one run of plain characters, as a formatted field is
      t.assign(1 + rng() % 30, static_cast<char>('a' + rng() % 26));
      return t;
    }
    default: {
      const int n = static_cast<int>(rng() % 6);
      for (int i = 0; i < n; ++i) t += kPieces[rng() % 9];
      return t;
    }
  }
}

TEST(PagerQuickWays, GiveWhatTheGeneralWayGives) {
  std::mt19937 rng(20261226);
  auto any = [&] { return static_cast<int16_t>(static_cast<int>(rng() % 60) - 10); };
  int quick_texts = 0;
  for (int round = 0; round < 400; ++round) {
    Side sides[2];
    sides[1].quick = true;
    PageSettings set;
    if (rng() % 3 == 0) {
      set = {.pagelength = any(), .pagewidth = any(), .firstline = any(), .lastline = any(),
             .maxpages = any(), .skippages = any()};
    } else {
      const int16_t length = static_cast<int16_t>(3 + rng() % 20);
      const int16_t first = static_cast<int16_t>(1 + rng() % (length - 1));
      const int16_t last = static_cast<int16_t>(first + rng() % (length - first));
      set = {.pagelength = length, .pagewidth = static_cast<int16_t>(8 + rng() % 60), .firstline = first,
             .lastline = last, .maxpages = static_cast<int16_t>(rng() % 2 ? -1 : rng() % 4),
             .skippages = static_cast<int16_t>(rng() % 2)};
    }
    static const char* const kHeadings[] = {"H", "Head line", "H\nH\n", ""};
    static const char* const kFootings[] = {"F\n", "F", "F\nF\n", "\t"};
    const std::string heading = kHeadings[rng() % 4], footing = kFootings[rng() % 4];
    for (Side& s : sides) {
      s.f.pager.settings = set;
      s.f.heading(kReportHeading, [&s] { s.note('R'); });
      s.f.heading(kPageHeading, [&s, heading] {
        s.note('H');
        s.put(heading);
      });
      s.f.heading(kPageFooting, [&s, footing] {
        s.note('F');
        s.put(footing);
      });
    }
    const uint32_t seed = static_cast<uint32_t>(rng());
    for (int which = 0; which < 2; ++which) {
      Side& s = sides[which];
      std::mt19937 steps(seed);
      try {
        for (int i = 0; i < 40; ++i) {
          if (steps() % 12 == 0) {
            page_break(s.f.pager);
          } else {
            const std::string text = random_text(steps);
            s.put(text);
            if (which == 1) ++quick_texts;
          }
          s.note('.');
        }
        finish_report(s.f.pager);
      } catch (const FakePageEvents::CallStackOverflow&) {
        s.log += "overflow";
      }
    }
    const std::string where = "round " + std::to_string(round);
    ASSERT_EQ(sides[1].log, sides[0].log) << where;
    ASSERT_EQ(sides[1].f.output(), sides[0].f.output()) << where;
    ASSERT_EQ(sides[1].f.events.block_log, sides[0].f.events.block_log) << where;
    ASSERT_EQ(sides[1].f.pager.state.line, sides[0].f.pager.state.line) << where;
    ASSERT_EQ(sides[1].f.pager.state.column, sides[0].f.pager.state.column) << where;
    ASSERT_EQ(sides[1].f.pager.state.pages_done, sides[0].f.pager.state.pages_done) << where;
  }
  EXPECT_GT(quick_texts, 5000);
}

// A room asked for when the buffer is nearly full is made by writing the
// buffer out first; the bytes come out in order.
TEST(PagerQuickWays, RoomNearTheBufferEndWritesTheBufferFirst) {
  PagerFixture f;
  f.pager.settings.pagewidth = 32767;
  f.pager.settings.lastline = 32767;
  f.pager.settings.pagelength = 32767;
  std::string expected = lines(3);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x') + "\n";
    expected += text;
    if (char* room = emit_room(f.pager, 256)) {
      std::memcpy(room, text.data(), text.size() - 1);
      emit_placed(f.pager, room, text.size() - 1);
      emit_text(f.pager, "\n");
    } else {
      f.emit(text);
    }
  }
  EXPECT_EQ(f.output(), expected);
}

}  // namespace
}  // namespace output_test
