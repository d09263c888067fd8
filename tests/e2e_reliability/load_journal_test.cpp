// load_journal_test: what the next zdb command does with the journal a
// killed load leaves beside its data file (db.zdb-load~). A journal cut
// short (the load was killed while writing it, before it changed
// anything) or one written for another file is dropped and the file left
// alone; one whose load had already put its new index in place leaves the
// load standing; one whose load had not gets its records cut off again.
// The journals are written by the test in the load's own form, so every
// case is met exactly rather than by the luck of a kill's moment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;

std::string zdb() { return built("tools/zdb/zdb"); }

const char* kSchema = "access indexed\nfield code char 12\nfield qty long\nkey code\nindex qty\n";

std::string rows(const std::string& prefix, int n) {
  std::string s = "code,qty\n";
  for (int i = 0; i < n; ++i) s += prefix + std::to_string(1000 + i) + "," + std::to_string((i * 37) % 101) + "\n";
  return s;
}

// "DEV INO" of a file.
std::string identity(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

class LoadJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("s.schema", kSchema);
    dir_.write("base.csv", rows("b", 2000));
    dir_.write("more.csv", rows("m", 500));
    ASSERT_EQ(reliability::run(dir_, zdb(), {"create", "s.schema", "db"}).status, 0);
    ASSERT_EQ(reliability::run(dir_, zdb(), {"load", "db", "base.csv"}).status, 0);
    data_ = dir_.read("db");
    index_ = dir_.read("db.i");
    files_ = dir_.names();
  }
  // A journal as a load writes it, for a data file of `size` bytes.
  std::string journal(const std::string& data_identity, size_t size, const std::string& index_identity) const {
    return "zdb load journal 1\ndata " + data_identity + " " + std::to_string(size) + "\nindex " + index_identity +
           "\nend\n";
  }
  // Runs check: status 0, the error output given, no journal left.
  void expect_check(const std::string& err) {
    Result check = reliability::run(dir_, zdb(), {"check", "db"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.err, err);
    EXPECT_NE(check.out.find("no damage detected"), std::string::npos) << check.out;
    EXPECT_EQ(dir_.names(), files_);
  }

  ScratchDir dir_;
  std::string data_, index_;
  std::vector<std::string> files_;
};

TEST_F(LoadJournal, AJournalCutShortOrOfAnotherFileIsDroppedAndChangesNothing) {
  const std::string whole = journal(identity(dir_.file("db")), 0, identity(dir_.file("db.i")));
  const std::string cases[] = {
      "",                                              // made, nothing written yet
      whole.substr(0, 20),                             // cut in its first line
      whole.substr(0, whole.size() - 1),               // cut before its very end
      journal("1 2", 0, identity(dir_.file("db.i"))),  // another data file's
      "not a journal at all\n",
  };
  for (const std::string& text : cases) {
    dir_.write("db.zdb-load~", text);
    dir_.write("db.rebuild.i", "half an index");
    expect_check("");
    EXPECT_TRUE(dir_.read("db") == data_) << text;
    EXPECT_TRUE(dir_.read("db.i") == index_) << text;
  }
}

TEST_F(LoadJournal, ALoadThatHadPutItsIndexInPlaceStands) {
  // The load of more.csv as it stands once its index is in place; only the
  // removal of its journal is missing.
  const std::string old_size_journal = journal(identity(dir_.file("db")), data_.size(), "1 2");
  ASSERT_EQ(reliability::run(dir_, zdb(), {"load", "db", "more.csv"}).status, 0);
  const std::string loaded = dir_.read("db"), loaded_index = dir_.read("db.i");
  dir_.write("db.zdb-load~", old_size_journal);
  expect_check("");
  EXPECT_TRUE(dir_.read("db") == loaded);
  EXPECT_TRUE(dir_.read("db.i") == loaded_index);
  EXPECT_EQ(reliability::run(dir_, zdb(), {"dump", "db"}).out, rows("b", 2000) + rows("m", 500).substr(9));
}

TEST_F(LoadJournal, ALoadThatHadNotPutItsIndexInPlaceIsUndone) {
  // The records of more.csv added after the base, their index still beside.
  ASSERT_EQ(reliability::run(dir_, zdb(), {"load", "db", "more.csv"}).status, 0);
  const std::string grown = dir_.read("db");
  const std::string new_index = dir_.read("db.i");
  dir_.write("db.i", index_);  // a new file: the journal names this one
  dir_.write("db", grown);
  dir_.write("db.rebuild.i", new_index);
  dir_.write("db.zdb-load~", journal(identity(dir_.file("db")), data_.size(), identity(dir_.file("db.i"))));
  expect_check("zdb: db: a load that was cut short has been undone; the file is as it was before it\n");
  EXPECT_TRUE(dir_.read("db") == data_);
  EXPECT_TRUE(dir_.read("db.i") == index_);
  // Once only: the next command finds nothing to undo.
  expect_check("");
  EXPECT_EQ(reliability::run(dir_, zdb(), {"dump", "db"}).out, rows("b", 2000));
}

TEST_F(LoadJournal, EveryCommandOnTheFileUndoesACutLoadFirst) {
  // dump reads the file as it was; a load after it adds to the old records.
  ASSERT_EQ(reliability::run(dir_, zdb(), {"load", "db", "more.csv"}).status, 0);
  const std::string grown = dir_.read("db");
  dir_.write("db.i", index_);
  dir_.write("db", grown);
  dir_.write("db.zdb-load~", journal(identity(dir_.file("db")), data_.size(), identity(dir_.file("db.i"))));
  Result dump = reliability::run(dir_, zdb(), {"dump", "db"});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out, rows("b", 2000));
  EXPECT_EQ(dump.err, "zdb: db: a load that was cut short has been undone; the file is as it was before it\n");
  Result load = reliability::run(dir_, zdb(), {"load", "db", "more.csv"});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.err, "");
  expect_check("");
  EXPECT_EQ(reliability::run(dir_, zdb(), {"dump", "db"}).out, rows("b", 2000) + rows("m", 500).substr(9));
}

}  // namespace
