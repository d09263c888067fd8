// Tests of dbfind and dbopen: DBASE, found and missing data bases, the kept
// entry that spares a second lookup, overlong names, and the current data
// base with and without a transaction log.
#include <filesystem>

#include "lib/db/dbfixture.h"

namespace {

using dbtest::DirectoryTest;

class DbfindTest : public DirectoryTest {};

TEST_F(DbfindTest, FindsADataBaseByName) {
  add_sample();
  const DataBaseEntry* e = dbfind("stock");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_EQ(derror(), 0);
  EXPECT_STREQ(e->name, "stock");
  EXPECT_EQ(std::string(e->directory), path("stock"));
  EXPECT_STREQ(e->log_path, "");
  EXPECT_EQ(open_count(), 0);  // the directory was closed again

  e = dbfind("sales");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_EQ(std::string(e->log_path), path("sales/journal"));
}

TEST_F(DbfindTest, WithoutANameTakesDbase) {
  add_sample();
  EXPECT_EQ(dbfind(nullptr), nullptr);
  EXPECT_EQ(derror(), derr::kNoDataBaseName);
  EXPECT_STREQ(derrmsg(), "data base name not defined");

  setenv("DBASE", "", 1);  // empty counts as not set
  EXPECT_EQ(dbfind(""), nullptr);
  EXPECT_EQ(derror(), derr::kNoDataBaseName);

  setenv("DBASE", "sales", 1);
  const DataBaseEntry* e = dbfind("");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_STREQ(e->name, "sales");
}

TEST_F(DbfindTest, AMissingDataBaseIsNotFound) {
  add_sample();
  EXPECT_EQ(dbfind("stock2"), nullptr);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
  EXPECT_STREQ(derrmsg(), "data base stock2 not found");
  EXPECT_EQ(dbfind("stoc"), nullptr);  // a prefix is another name
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
}

TEST_F(DbfindTest, ASecondLookupIsServedFromTheKeptEntry) {
  add_sample();
  const DataBaseEntry* first = dbfind("stock");
  ASSERT_NE(first, nullptr) << derrmsg();
  // Without the directory files only the kept entry can answer.
  for (const char* ext : {"", ".d", ".i"}) std::filesystem::remove(dbase_path() + ext);
  const long opens = sys::file_op_count(sys::FileOp::Open);
  const DataBaseEntry* second = dbfind("stock");
  ASSERT_EQ(second, first);
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Open), opens);
  EXPECT_EQ(std::string(second->directory), path("stock"));
  EXPECT_EQ(derror(), 0);
  // Another name needs the directory, which is gone now.
  EXPECT_EQ(dbfind("sales"), nullptr);
  EXPECT_EQ(derror(), derr::kCantOpen);
}

TEST_F(DbfindTest, AMissDoesNotKeepTheEntryOfAnEarlierName) {
  add_sample();
  ASSERT_NE(dbfind("stock"), nullptr);
  EXPECT_EQ(dbfind("nothing"), nullptr);
  for (const char* ext : {"", ".d", ".i"}) std::filesystem::remove(dbase_path() + ext);
  EXPECT_EQ(dbfind("stock"), nullptr);  // looked up again, in a missing directory
  EXPECT_EQ(derror(), derr::kCantOpen);
}

TEST_F(DbfindTest, AMissingDirectoryGivesTheErrorOfTheOpen) {
  for (const char* ext : {"", ".d", ".i"}) std::filesystem::remove(dbase_path() + ext);
  EXPECT_EQ(dbfind("stock"), nullptr);
  EXPECT_EQ(derror(), derr::kCantOpen);
  EXPECT_EQ(std::string(derrmsg()).rfind("can't open `" + dbase_path() + "'", 0), 0u) << derrmsg();
}

TEST_F(DbfindTest, NamesUpToTheStoredWidthAreFoundAndLongerOnesRefused) {
  const std::string full(32, 'n');  // fills the stored field: no terminator
  add_database(dbtest::database(full, path("full")));
  const DataBaseEntry* e = dbfind(full.c_str());
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_EQ(std::string(e->name, 32), full);

  const std::string longer = full + "x";  // cut to 32 it would find the entry above
  EXPECT_EQ(dbfind(longer.c_str()), nullptr);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
  setenv("DBASE", longer.c_str(), 1);
  EXPECT_EQ(dbfind(nullptr), nullptr);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
}

class DbopenTest : public DirectoryTest {};

TEST_F(DbopenTest, MakesTheDataBaseCurrent) {
  add_sample();
  EXPECT_EQ(dbopen("stock"), 0) << derrmsg();
  EXPECT_EQ(derror(), 0);
  // The current data base now answers plain logical names.
  FileControlBlock* f = dlopen("parts", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->name, path("stock/parts"));
  EXPECT_EQ(f->database_name, "stock");
  EXPECT_EQ(derror(), 0);
}

TEST_F(DbopenTest, WithALogPathOpensTheDataBase) {
  add_sample();
  EXPECT_EQ(dbopen("sales"), 0) << derrmsg();
  EXPECT_EQ(derror(), 0);
  FileControlBlock* f = dlopen("rates", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->name, path("shared/rates"));
}

TEST_F(DbopenTest, WithoutANameUsesDbase) {
  add_sample();
  EXPECT_EQ(dbopen(nullptr), -1);
  EXPECT_EQ(derror(), derr::kNoDataBaseName);
  setenv("DBASE", "stock", 1);
  EXPECT_EQ(dbopen(nullptr), 0) << derrmsg();
  FileControlBlock* f = dlopen("orders", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->name, path("stock/orders/current"));
}

TEST_F(DbopenTest, AMissingDataBaseLeavesTheCurrentOne) {
  add_sample();
  ASSERT_EQ(dbopen("stock"), 0);
  EXPECT_EQ(dbopen("nothing"), -1);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
  FileControlBlock* f = dlopen("parts", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->database_name, "stock");
}

}  // namespace
