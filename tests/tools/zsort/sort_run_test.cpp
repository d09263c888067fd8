// The in-memory sort of a run, on threads, against a plain stable sort by
// the comparison of lines: the same order, with equal lines in input order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sort_run.h"

namespace zsort {
namespace {

const char* line_end(const char* line) { return static_cast<const char*>(rawmemchr(line, '\n')); }

// Lines of up to five fields from a few pieces, optionally all starting
// with the same long text, so that many lines agree deep into their keys.
std::string random_text(std::mt19937_64& rng, size_t lines, bool long_lead) {
  static const char* const kPieces[] = {"-0", "1.", ".5", " 3", "", "00", "9", "10", "-10", "a", "B", " ", "\xff",
                                        "\x01", "zz", "12,000.00", "-.25"};
  const std::string lead = long_lead ? std::string(70, '7') : "";
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    size_t fields = rng() % 6;
    for (size_t f = 0; f < fields; ++f) {
      text += (f ? "^" : "") + lead;
      for (size_t p = rng() % 4; p > 0; --p) text += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    }
    text += '\n';
  }
  return text;
}

TEST(ZsortRun, SameOrderAsAStableSortOfTheLines) {
  struct Size {
    size_t lines;
    unsigned threads;
  };
  const Size sizes[] = {{0, 4}, {1, 4}, {50, 1}, {3000, 3}, {100000, 4}, {100000, 7}};
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    for (const Size& size : sizes) {
      if (size.lines > 10000 && seed > 2) continue;  // two large ones: with and without the long lead
      std::mt19937_64 rng(seed * 1000 + size.lines);
      std::string text = random_text(rng, size.lines, seed % 2 == 0);
      KeyList keys;
      for (size_t k = rng() % 4; k > 0; --k) keys.push_back({uint32_t(rng() % 5), rng() % 2 == 0, rng() % 2 == 0});
      std::vector<size_t> starts;
      for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) starts.push_back(at);
      std::vector<size_t> expected(starts);
      std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
        const char* la = text.data() + a;
        const char* lb = text.data() + b;
        return compare_lines(la, line_end(la), lb, line_end(lb), keys) < 0;
      });
      RunOrder order;
      ASSERT_TRUE(sort_run(text.data(), text.size(), keys, size.threads, &order));
      ASSERT_EQ(order.count, starts.size());
      std::vector<size_t> got;
      for (size_t i = 0; i < order.count; ++i) got.push_back(record_offset(order.records[i]));
      ASSERT_EQ(got, expected) << "seed " << seed << ", " << size.lines << " lines, " << size.threads << " threads";
      for (size_t i = 0; i < order.count; ++i) {
        const LineRecord& r = order.records[i];
        ASSERT_EQ(record_end(text.data(), r), line_end(record_line(text.data(), r)));
      }
    }
  }
}

}  // namespace
}  // namespace zsort
