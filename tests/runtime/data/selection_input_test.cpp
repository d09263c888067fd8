// selection_input: whole lines of any length, the record number after the
// last "^" read as a decimal text-to-long conversion reads it, a number
// beyond 32 bits read as no record, a line without "^" as the end.
#include "data/selection_input.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace data_test {
namespace {

// The records of every line up to the end; -2 marks where the input ended.
// With ahead > 0, each line is read after looking up to that many lines
// ahead; what the looks saw must be the lines read next, in order.
std::vector<int64_t> records_of(const std::string& text, int ahead = 0, size_t limit = 100) {
  char path[] = "/tmp/selection-input-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  SelectionInput* in = selection_input_open(path);
  EXPECT_NE(in, nullptr);
  std::vector<int64_t> got;
  int32_t record = 0;
  std::vector<int32_t> seen;  // looked ahead at, not yet read
  for (;;) {
    int32_t next = 0;
    while (static_cast<int>(seen.size()) < ahead && selection_look_ahead(in, &next)) seen.push_back(next);
    if (got.size() >= limit || selection_next(in, &record) != SelectionLine::Record) break;
    got.push_back(record);
    if (!seen.empty()) {
      EXPECT_EQ(seen.front(), record);
      seen.erase(seen.begin());
    }
  }
  EXPECT_TRUE(seen.empty());
  got.push_back(-2);
  selection_input_close(in);
  unlink(path);
  return got;
}

TEST(SelectionInput, RecordNumbersAfterTheLastCaret) {
  struct Case {
    const char* title;
    std::string text;
    std::vector<int64_t> records;
  } cases[] = {
      {"keys then the number", "SMITH^12^^37\n", {37, -2}},
      {"sign and blanks", "^ +5\n^\t-6\n^  7x\n", {5, -6, 7, -2}},
      {"no digits", "a^\n^b\n", {0, 0, -2}},
      {"carriage return", "^8\r\n^9\r\n", {8, 9, -2}},
      {"last line without its end", "^1\n^2", {1, 2, -2}},
      {"line without a caret ends", "^1\nplain\n^3\n", {1, -2}},
      {"empty line ends", "^1\n\n^3\n", {1, -2}},
      {"empty input", "", {-2}},
      {"32-bit range", "^2147483647\n^-2147483648\n", {INT32_MAX, INT32_MIN, -2}},
      {"beyond 32 bits", "^2147483648\n^-2147483649\n^99999999999999999999999\n", {-1, -1, -1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(records_of(c.text), c.records);
    EXPECT_EQ(records_of(c.text, 1), c.records);
    EXPECT_EQ(records_of(c.text, 3), c.records);
  }
}

// Looking ahead sees only lines already read whole: it never waits for
// input, and a line still being written is left for selection_next.
TEST(SelectionInput, LookingAheadReadsNothing) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const std::string first = "x^1\ny^2\nz^";
  ASSERT_EQ(write(p[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  SelectionInput* in = selection_input_open(("/dev/fd/" + std::to_string(p[0])).c_str());
  ASSERT_NE(in, nullptr);
  int32_t record = 0, ahead = 0;
  EXPECT_FALSE(selection_look_ahead(in, &ahead));  // nothing read yet
  ASSERT_EQ(selection_next(in, &record), SelectionLine::Record);
  EXPECT_EQ(record, 1);
  ASSERT_TRUE(selection_look_ahead(in, &ahead));
  EXPECT_EQ(ahead, 2);
  EXPECT_FALSE(selection_look_ahead(in, &ahead));  // "z^" is not whole yet
  ASSERT_EQ(write(p[1], "3\n", 2), 2);
  close(p[1]);
  ASSERT_EQ(selection_next(in, &record), SelectionLine::Record);
  EXPECT_EQ(record, 2);
  ASSERT_EQ(selection_next(in, &record), SelectionLine::Record);
  EXPECT_EQ(record, 3);
  EXPECT_EQ(selection_next(in, &record), SelectionLine::End);
  selection_input_close(in);
  close(p[0]);
}

TEST(SelectionInput, LinesOfAnyLengthAreReadWhole) {
  // Lines around and far beyond the reader's chunk of 64 KiB.
  std::string text;
  std::vector<int64_t> expected;
  for (size_t n : {size_t{511}, size_t{512}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    text += std::string(n, 'k') + "^" + std::to_string(n) + "\n";
    expected.push_back(static_cast<int64_t>(n));
  }
  expected.push_back(-2);
  EXPECT_EQ(records_of(text), expected);
  EXPECT_EQ(records_of(text, 2), expected);
}

// Lines looked ahead at are read from what the look found: over many
// lines, across the reader's chunks, looking further ahead than the lines
// it keeps, the records are those read without looking, and a line with
// no "^" still ends the input where it stands.
TEST(SelectionInput, LooksFarAheadGiveTheRecordsOfEveryLine) {
  std::string text;
  std::vector<int64_t> expected;
  for (int i = 0; i < 20000; ++i) {
    const int record = (i * 7919) % 100003 - 50;
    text += std::string(static_cast<size_t>(i % 37), 'k') + "^x^" + std::to_string(record) + (i % 5 ? "\n" : "\r\n");
    expected.push_back(record);
  }
  text += "no caret\n^5\n";
  expected.push_back(-2);
  for (int ahead : {0, 1, 8, 31, 32, 33, 100}) {
    SCOPED_TRACE(ahead);
    EXPECT_EQ(records_of(text, ahead, 30000), expected);
  }
}

TEST(SelectionInput, MissingFileOpensNothing) {
  EXPECT_EQ(selection_input_open("/nonexistent/work/file"), nullptr);
  int32_t record = 0;
  EXPECT_EQ(selection_next(nullptr, &record), SelectionLine::End);
}

}  // namespace
}  // namespace data_test
