// selection_batch: a selection input read in batches hands out, line by
// line, what reading each line and then its record with dget gives: the
// same records, errors and buffers, the end at the same line, at every
// batch size, also when a record is changed while its batch is held.
#include "data/selection_batch.h"

#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "runtime/data/data_fixture.h"

namespace data_test {
namespace {

const char kSchema[] =
    "access indexed\n"
    "field id long\n"
    "field name char 10\n"
    "key id\n";

std::string csv(int count) {
  std::string text = "id,name\n";
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + ",n" + std::to_string(i) + "\n";
  return text;
}

const char kReport[] = R"(
file _parmf
file cust path="$DATADIR/cust" flags=1
var id
var name
file _varf
main:
    end
)";

struct Got {
  int32_t found;
  int error;
  std::string buffer;
  bool operator==(const Got&) const = default;
};

std::string write_lines(const std::string& text) {
  char path[] = "/tmp/selection-batch-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  return path;
}

// After the read of line `after`, the record `record` gets a new name.
struct Change {
  size_t after;
  int32_t record;
};

void apply(FileControlBlock* file, const std::vector<Change>& changes, size_t line) {
  for (const Change& c : changes) {
    if (c.after != line) continue;
    std::vector<uint8_t> b(file->record_length + 64, 0);
    ASSERT_EQ(dget(b.data(), c.record, file), c.record);
    std::memcpy(b.data() + 4, "changed   ", 10);
    ASSERT_GT(dupdate(b.data(), file), 0) << derror();
  }
}

// Every line of the file at path with its record: by dget after each line
// (lines 0), or from batches of that many lines.
std::vector<Got> read_all(DataFixture& d, const std::string& path, int32_t lines, const std::vector<Change>& changes) {
  FileControlBlock* file = d.cust().library_file;
  SelectionInput* in = selection_input_open(path.c_str());
  EXPECT_NE(in, nullptr);
  if (lines > 0) selection_read_in_batches(in, file, lines);
  std::vector<Got> out;
  std::vector<uint8_t> buffer(file->record_length + 64, 0);
  for (size_t line = 0; line < 100000; ++line) {
    int32_t found = 0;
    if (lines > 0) {
      if (selection_batch_next(in, file, buffer.data(), &found) == SelectionLine::End) break;
    } else {
      int32_t record = 0;
      if (selection_next(in, &record) == SelectionLine::End) break;
      found = dget(buffer.data(), record, file);
    }
    out.push_back({found, found < 0 ? derror() : 0, std::string(buffer.begin(), buffer.end())});
    apply(file, changes, line);
  }
  selection_input_close(in);
  return out;
}

TEST(SelectionBatch, BatchesHandOutWhatEachLineAndDgetGive) {
  std::string scattered;
  std::mt19937 random(3);
  for (int i = 0; i < 3000; ++i) scattered += "k^" + std::to_string(1 + random() % 420) + "\n";
  struct Case {
    const char* title;
    std::string text;
    std::vector<Change> changes;
  } cases[] = {
      {"sorted lines", "a^^3\nb^^1\nc^^2\n", {}},
      {"repeats and refused numbers", "^5\n^0\n^-1\n^401\n^5\n^99999999999\n^400\n", {}},
      {"a line without a caret ends", "^7\n^8\nplain\n^9\n", {}},
      {"the last line without its end", "^7\n^8", {}},
      {"empty", "", {}},
      {"records changed while their batch is held", "^10\n^20\n^10\n^30\n^20\n^10\n", {{0, 20}, {2, 10}}},
      {"scattered over the file", scattered, {{1500, 17}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string path = write_lines(c.text);
    std::vector<Got> expected;
    {
      DataFixture d(kSchema, csv(400), kReport);
      expected = read_all(d, path, 0, c.changes);
    }
    for (int32_t lines : {1, 2, 5, 1000, 100000}) {
      SCOPED_TRACE("batches of " + std::to_string(lines));
      DataFixture d(kSchema, csv(400), kReport);
      EXPECT_EQ(read_all(d, path, lines, c.changes), expected);
    }
    unlink(path.c_str());
  }
}

TEST(SelectionBatch, BatchSizeFollowsTheRecordLength) {
  DataFixture d(kSchema, csv(3), kReport);
  FileControlBlock* file = d.cust().library_file;
  const std::string path = write_lines("^1\n");
  SelectionInput* in = selection_input_open(path.c_str());
  ASSERT_NE(in, nullptr);
  selection_read_in_batches(in, file);
  EXPECT_EQ(in->batch.lines, std::min<int64_t>(kBatchLines, kBatchBytes / file->record_length));
  selection_input_close(in);
  unlink(path.c_str());
}

}  // namespace
}  // namespace data_test
