// zdb check on files large enough for its fast paths: the records read in
// long runs (damage at the edges of a run), the trees walked at once, and
// the repeated primary keys told by the primary key's index, which must
// agree with those the records tell when the index cannot; and the
// smallest files (empty, one record).
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dx/dxnode.h"
#include "recfixture.h"
#include "zdb_dir_test.h"

namespace {

std::string id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "K%07d", i);
  return b;
}

class CheckPaths : public rectest::ZdbDirTest {
 protected:
  // f with two indexes and the records of csv (after its header line).
  void make(const std::string& csv) {
    write("f.schema", "access indexed\nfield id char 40\nfield city char 12\nfield n long\nkey id\nindex city\n");
    ASSERT_EQ(zdb("create f.schema f"), 0) << err_;
    write("in.csv", "id,city,n\n" + csv);
    ASSERT_EQ(zdb("load f in.csv"), 0) << err_;
  }
  // The lines of out_ that start with prefix.
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> v;
    std::istringstream in(out_);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
  }
  long blocks() const {
    size_t at = out_.find(" indexes, ");
    return at == std::string::npos ? 0 : std::stol(out_.substr(at + 10));
  }

};

constexpr int kRecords = 30000;

// Record i repeats the key of record i - 7 when i is a multiple of 25.
std::string repeating_rows() {
  std::string csv;
  for (int i = 1; i <= kRecords; ++i)
    csv += (i % 25 == 0 ? id(i - 7) : id(i)) + ",C" + std::to_string(i % 97) + "," + std::to_string(i) + "\n";
  return csv;
}

TEST_F(CheckPaths, RepeatedKeysFromTheIndexAreThoseTheRecordsTell) {
  make(repeating_rows());
  ASSERT_EQ(zdb("check f"), 0) << out_;
  ASSERT_GE(blocks(), 4096) << out_;
  std::string want;
  for (int i = 25, n = 0; n < 1000; i += 25, ++n)
    want += "f: note: record " + std::to_string(i) + " repeats the primary key `" + id(i - 7) + "' of record " +
            std::to_string(i - 7) + "\n";
  ASSERT_EQ(out_.substr(0, want.size()), want);
  const std::string tail = out_.substr(want.size());
  EXPECT_EQ(tail.rfind("f: 30000 active and 0 deleted records; 2 indexes, ", 0), 0u) << tail;
  EXPECT_NE(tail.find(" unused); 1200 records repeat a primary key (allowed): no damage detected\n"),
            std::string::npos)
      << tail;
  const std::vector<std::string> notes = lines("f: note: ");
  // Without the index the records tell them: the same notes.
  const std::string index = read("f.i");
  std::filesystem::remove(dir_ + "/f.i");
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_EQ(lines("f: note: "), notes);
  EXPECT_NE(out_.find("1200 records repeat a primary key (allowed): 1 problem\n"), std::string::npos) << out_;
  // With the other index damaged, the same.
  std::string damaged = index;
  const int32_t root1 = dx::get32(reinterpret_cast<const uint8_t*>(damaged.data()) + 4);
  damaged[static_cast<size_t>(root1) * 512] = char(0x77);
  write("f.i", damaged);
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_EQ(lines("f: note: "), notes);
  EXPECT_NE(out_.find("f.i: index #1: I2 block " + std::to_string(root1) + " holds "), std::string::npos) << out_;
}

TEST_F(CheckPaths, StatusBytesAtTheEdgesOfTheRunsAndAPartialRecord) {
  constexpr int kMany = 40000;
  std::string csv;
  for (int i = 1; i <= kMany; ++i) csv += id(i) + ",C" + std::to_string(i % 97) + "," + std::to_string(i) + "\n";
  make(csv);
  ASSERT_EQ(zdb("check f"), 0) << out_;
  std::string data = read("f");
  FileControlBlock* f = dopen((dir_ + "/f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  const size_t length = f->record_length;
  dclose(f);
  ASSERT_EQ(data.size(), length * kMany);
  // The records are read in runs of a mebibyte's worth.
  const int per = static_cast<int>((size_t(1) << 20) / length);
  ASSERT_LT(2 * per + 1, kMany);
  const std::vector<int> bad = {1, per, per + 1, 2 * per, 2 * per + 1, kMany};
  for (int r : bad) data[static_cast<size_t>(r - 1) * length] = 'x';
  write("f", data + "abc");
  EXPECT_EQ(zdb("check f"), 1);
  std::vector<std::string> want = {"f: the file ends in a partial record (3 bytes after the last whole one)"};
  for (int r : bad) want.push_back("f: record " + std::to_string(r) + ": status byte 0x78 is none of a, d and 0");
  EXPECT_EQ(lines("f: ").size() >= want.size(), true) << out_;
  std::vector<std::string> data_lines;
  for (const std::string& l : lines("f: "))
    if (l.find("partial record") != std::string::npos || l.find("status byte") != std::string::npos)
      data_lines.push_back(l);
  EXPECT_EQ(data_lines, want);
  // The entries of the damaged records match no active record, in each index.
  for (int r : bad)
    for (int k = 0; k < 2; ++k)
      EXPECT_NE(out_.find("f.i: index #" + std::to_string(k) + ": entry for record " + std::to_string(r) +
                          " matches no active record\n"),
                std::string::npos)
          << r;
  const int problems = 1 + 6 + 12;
  EXPECT_NE(out_.find("f: " + std::to_string(kMany - 6) + " active and 0 deleted records; 2 indexes, "),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find(": " + std::to_string(problems) + " problems\n"), std::string::npos) << out_;
}

// The index check reads every record, and its status bytes serve the
// records' own check; without an index file the records are read for it
// alone. Both tell the same, past the thousand lines shown too.
TEST_F(CheckPaths, StatusBytesTellTheSameWhetherOrNotTheIndexCheckReadThem) {
  constexpr int kMany = 3000;
  std::string csv;
  for (int i = 1; i <= kMany; ++i) csv += id(i) + ",C" + std::to_string(i % 7) + "," + std::to_string(i) + "\n";
  make(csv);
  std::string data = read("f");
  const size_t length = data.size() / kMany;
  int damaged = 0;
  for (int r = 1; r <= kMany; r += 2, ++damaged) data[static_cast<size_t>(r - 1) * length] = 'x';
  write("f", data + "ab");
  auto data_lines = [&] {
    std::vector<std::string> v;
    for (const std::string& l : lines("f: "))
      if (l.find("partial record") != std::string::npos || l.find("status byte") != std::string::npos) v.push_back(l);
    return v;
  };
  EXPECT_EQ(zdb("check f"), 1);
  const std::vector<std::string> with_index = data_lines();
  const std::string summary_with = lines("f: " + std::to_string(kMany - damaged) + " active and 0 deleted").at(0);
  ASSERT_EQ(with_index.size(), 1000u) << out_;
  EXPECT_EQ(with_index[0], "f: the file ends in a partial record (2 bytes after the last whole one)");
  EXPECT_EQ(with_index[999], "f: record 1997: status byte 0x78 is none of a, d and 0");
  std::filesystem::rename(dir_ + "/f.i", dir_ + "/f.i.away");
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_EQ(data_lines(), with_index);
  // Each damaged byte and the partial record count once, with the index's
  // own problems (two entries for each damaged record) or the missing index.
  EXPECT_NE(out_.find(" active and 0 deleted records: " + std::to_string(1 + damaged + 1) + " problems (the first"),
            std::string::npos)
      << out_;
  EXPECT_NE(summary_with.find(": " + std::to_string(1 + damaged + 2 * damaged) + " problems (the first"),
            std::string::npos)
      << summary_with;
}

TEST_F(CheckPaths, AnEmptyFileAndAFileOfOneRecord) {
  make("");
  ASSERT_EQ(zdb("check f"), 0) << out_;
  EXPECT_EQ(out_, "f: 0 active and 0 deleted records; 2 indexes, 2 blocks (0 free, 0 unused): no damage detected\n");
  write("one.csv", "id,city,n\nK1,Rome,1\n");
  ASSERT_EQ(zdb("load f one.csv"), 0) << err_;
  ASSERT_EQ(zdb("check f"), 0) << out_;
  EXPECT_EQ(out_, "f: 1 active and 0 deleted records; 2 indexes, 4 blocks (0 free, 0 unused): no damage detected\n");
  // Its one record damaged: its entries match nothing.
  std::string data = read("f");
  data[0] = 'd';
  write("f", data);
  EXPECT_EQ(zdb("check f"), 1);
  EXPECT_EQ(out_,
            "f.i: index #0: entry for record 1 matches no active record\n"
            "f.i: index #1: entry for record 1 matches no active record\n"
            "f: 0 active and 1 deleted records; 2 indexes, 4 blocks (0 free, 0 unused): 2 problems\n");
}

}  // namespace
