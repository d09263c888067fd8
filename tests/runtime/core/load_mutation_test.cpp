// Damaged reports made by changing words of a valid one: the loader either
// refuses them or accepts code that its own walk checked; accepted reports
// list and reassemble to the same bytes. Fixed seed, so failures repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "load_report.h"
#include "zasm.h"

namespace {

const char* kReport = R"(
file _parmf
var $page type=integer len=2
file data path="$HOME/d"
var key type=string len=10 esize=10 flags=k
var arr type=real len=40 esize=8 elem=5 flags=a
file _varf
var tot type=money flags=t total=key
proc sub
main:
    test @1 yes no ( var key str "abc" eq )
yes:
    print @5 len ( elem arr ( const 1 ) ) ( const 8 )
no:
    break @17 after end fields var key elem arr ( const 2 )
    return @18
after:
    select @21 all data cont cond 0 sort
cond:
    .expr ( var key str "a*" eq lookup var key )
sort:
    .sort var key asc
cont:
    call @31 sub
    assignel @29 arr ( const 2 ) ( eof data )
    end @37
sub:
    return @36
)";

TEST(LoadMutation, ChangedWordsAreRefusedOrSafe) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(assemble_report(kReport, &good, &error)) << error;
  std::mt19937 rng(20261222);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = good;
    int changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < changes; ++c) {
      size_t at = 2 + 2 * (rng() % ((bytes.size() - 2) / 2));
      int16_t values[] = {-1, 0, 1, 2, 31, 32, 50, 51, 52, 94, 200, static_cast<int16_t>(rng())};
      int16_t v = values[rng() % 12];
      bytes[at] = static_cast<uint8_t>(v & 0xFF);
      bytes[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
    ReportImage im;
    std::string message;
    if (!load_report(bytes.data(), bytes.size(), "m", im, &message)) {
      EXPECT_EQ(message, "m is not a compiled report");
      ++refused;
      continue;
    }
    ++accepted;
    std::string text;
    ASSERT_TRUE(disassemble(bytes, "m", &text, &error)) << error;
    std::vector<uint8_t> again;
    ASSERT_TRUE(assemble_report(text, &again, &error)) << error << "\n" << text;
    // Name bytes after a name's terminator and reserved bytes are not part
    // of the listing; everything the loader reads is, so listing the
    // reassembled report gives the same text, and the code is the same.
    std::string relisted;
    ASSERT_TRUE(disassemble(again, "m", &relisted, &error)) << error;
    EXPECT_EQ(relisted, text);
    size_t code_end = 6 + 2 * static_cast<size_t>(im.code_size);
    ASSERT_GE(again.size(), code_end);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + static_cast<long>(code_end), bytes.begin())) << text;
  }
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
