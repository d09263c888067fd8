// Tests of the block CSV reader: at every block size it reads the same
// records, errors and line counts as read_csv_record, over texts that put
// quotes, doubled quotes, line ends inside quotes, carriage returns, blank
// lines, NUL bytes and a missing last line end at every block boundary.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csv.h"

namespace {

const char* kTexts[] = {
    "a,b,c\n1,2,3\n",
    "a,b\r\n\"x, y\",\"he said \"\"hi\"\"\"\r\n\r\n,\n",
    "name\n\"two\nlines\"\nnext\n",
    "k,v\nA1,\"\"\nB2,\"a\"b\"c\"\n\"\"\n",
    "one,\"open quote\nnever ends",
    "last,line\nhas,no end",
    "\n\n,,\n\"\",\"\"\n\r\r\n",
};

struct Read {
  bool got;
  std::vector<std::string> fields;
  std::string error;
  long lines;
  bool operator==(const Read&) const = default;
};

std::vector<Read> by_record(const std::string& text) {
  std::istringstream in(text);
  std::vector<Read> out;
  long lines = 0;
  for (;;) {
    Read r{};
    r.got = zdb::read_csv_record(in, r.fields, r.error, &lines);
    r.lines = lines;
    out.push_back(r);
    if (!r.got) return out;
  }
}

std::vector<Read> by_block(const std::string& text, size_t block) {
  std::istringstream in(text);
  zdb::CsvReader reader(in, block);
  std::vector<Read> out;
  std::vector<std::string> fields;
  long lines = 0;
  for (;;) {
    Read r{};
    size_t n = 0;
    r.got = reader.next(fields, &n, r.error, &lines);
    r.fields.assign(fields.begin(), fields.begin() + static_cast<long>(r.got ? n : 0));
    if (!r.got) r.fields.clear();
    r.lines = lines;
    out.push_back(r);
    if (!r.got) return out;
  }
}

TEST(CsvReader, ReadsWhatTheRecordReaderReadsAtEveryBlockSize) {
  std::vector<std::string> texts;
  for (const char* t : kTexts) texts.emplace_back(t);
  texts.emplace_back("x,y\n1,2\0,3\n", 11);  // a NUL byte in field 2
  for (const std::string& text : texts) {
    auto want = by_record(text);
    for (auto& r : want)
      if (!r.got) r.fields.clear();
    for (size_t block : {1, 2, 3, 5, 8, 64, 65536}) {
      SCOPED_TRACE("text `" + text + "', blocks of " + std::to_string(block));
      EXPECT_EQ(by_block(text, block), want);
    }
  }
}

}  // namespace
