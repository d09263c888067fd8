// Tests of dlopen: database~logical, ~logical with DBASE, plain logical
// names of the current data base, the plain path fallback that keeps the
// failed lookup pending, relative and absolute logical paths, local
// dictionaries that conflict with a logical name, and logged files.
#include <filesystem>

#include "lib/db/dbfixture.h"

namespace {

using dbtest::DirectoryTest;

class DlopenTest : public DirectoryTest {};

TEST_F(DlopenTest, OpensDatabaseTildeLogical) {
  add_sample();
  FileControlBlock* f = dlopen("stock~orders", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(derror(), 0);
  EXPECT_EQ(f->name, path("stock/orders/current"));
  EXPECT_EQ(f->database_name, "stock");
  EXPECT_EQ(f->logical_name, "orders");
  EXPECT_EQ(f->log_flag, 0);
  EXPECT_EQ(open_count(), 1);  // the directories were closed again
  EXPECT_EQ(dclose(f), 1);
}

TEST_F(DlopenTest, TildeLogicalTakesTheDataBaseOfDbase) {
  add_sample();
  EXPECT_EQ(dlopen("~orders", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kNoDataBaseName);
  setenv("DBASE", "stock", 1);
  FileControlBlock* f = dlopen("~orders", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->name, path("stock/orders/current"));
  EXPECT_EQ(f->database_name, "stock");
}

TEST_F(DlopenTest, RelativeLogicalPathsAreInTheDataBaseDirectoryAbsoluteOnesAreKept) {
  add_sample();
  FileControlBlock* parts = dlopen("stock~parts", "r");
  ASSERT_NE(parts, nullptr) << derrmsg();
  EXPECT_EQ(parts->name, path("stock/parts"));
  FileControlBlock* rates = dlopen("sales~rates", "r");
  ASSERT_NE(rates, nullptr) << derrmsg();
  EXPECT_EQ(rates->name, path("shared/rates"));
}

TEST_F(DlopenTest, APlainLogicalNameChoosesTheCurrentDataBaseFromDbase) {
  add_sample();
  setenv("DBASE", "stock", 1);
  FileControlBlock* f = dlopen("parts", "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(derror(), 0);
  EXPECT_EQ(f->name, path("stock/parts"));
  EXPECT_EQ(f->logical_name, "parts");
  // The current data base is now stock, whatever DBASE says later.
  setenv("DBASE", "sales", 1);
  FileControlBlock* g = dlopen("orders", "r");
  ASSERT_NE(g, nullptr) << derrmsg();
  EXPECT_EQ(g->name, path("stock/orders/current"));
}

TEST_F(DlopenTest, ANameThatIsNoLogicalFileIsOpenedAsAPathKeepingTheLookupError) {
  add_sample();
  dbtest::create_file(path("local"), dbtest::kPartsSchema);
  // DBASE not set: the lookup fails with 1037.
  FileControlBlock* f = dlopen("local", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, "local");
  EXPECT_TRUE(f->database_name.empty());
  EXPECT_EQ(derror(), derr::kNoDataBaseName);
  dclose(f);
  // With DBASE set: 1038 with the name.
  setenv("DBASE", "stock", 1);
  f = dlopen("local", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
  EXPECT_STREQ(derrmsg(), "logical file name local not found");
  dclose(f);
  // A path with a / is looked up too, and opened as it is.
  f = dlopen(path("local").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
  dclose(f);
  // A path longer than a stored name is no logical name either.
  const std::string deep = "sub/" + std::string(40, 's');
  std::filesystem::create_directories(path("sub"));
  dbtest::create_file(path(deep), dbtest::kPartsSchema);
  f = dlopen(deep.c_str(), "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
}

TEST_F(DlopenTest, AFallbackOpenThatFailsReportsItsOwnError) {
  add_sample();
  setenv("DBASE", "stock", 1);
  EXPECT_EQ(dlopen("missing", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kCantOpen);
  EXPECT_EQ(open_count(), 0);
}

TEST_F(DlopenTest, ALocalDictionaryOfALogicalNameConflicts) {
  add_sample();
  setenv("DBASE", "stock", 1);
  dbtest::write_bytes(path("parts.d"), {});
  EXPECT_EQ(dlopen("parts", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kLocalNameConflict);
  EXPECT_STREQ(derrmsg(), "name conflict with local file parts and logical file");
  EXPECT_EQ(open_count(), 0);
  // The explicit form names the data base and does not look for local files.
  FileControlBlock* f = dlopen("stock~parts", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
}

TEST_F(DlopenTest, ExplicitNamesThatAreNotInTheDirectoriesFail) {
  add_sample();
  EXPECT_EQ(dlopen("stock2~orders", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
  EXPECT_STREQ(derrmsg(), "data base stock2 not found");
  EXPECT_EQ(dlopen("stock~rates", "r"), nullptr);  // no fallback to a path
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
  EXPECT_EQ(dlopen("stock~or/ders", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kLogicalNameFormat);
  EXPECT_STREQ(derrmsg(), "logical file name stock~or/ders has invalid format");
  EXPECT_EQ(open_count(), 0);
}

TEST_F(DlopenTest, AMissingDataFileFailsWithTheErrorOfTheOpen) {
  add_sample();
  std::filesystem::remove(path("stock/parts"));
  EXPECT_EQ(dlopen("stock~parts", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kCantOpen);
  EXPECT_EQ(std::string(derrmsg()).rfind("can't open `" + path("stock/parts") + "'", 0), 0u) << derrmsg();
  EXPECT_EQ(open_count(), 0);
}

TEST_F(DlopenTest, ALoggedFileOpenedForWritingCarriesTheLogFlag) {
  add_sample();
  FileControlBlock* f = dlopen("sales~orders", "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->log_flag, 1);
  EXPECT_EQ(f->database_name, "sales");
  EXPECT_EQ(dclose(f), 1);
}

TEST_F(DlopenTest, AFileOpenedForReadingWritesNothingToTheLog) {
  add_sample();
  FileControlBlock* f = dlopen("sales~orders", "r");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->log_flag, 1);
  EXPECT_EQ(dclose(f), 1);
  EXPECT_EQ(std::filesystem::file_size(path("sales/journal")), 0u);
}

TEST_F(DlopenTest, AnUnloggedFileOpenedForWritingHasNoLogFlag) {
  add_sample();
  FileControlBlock* f = dlopen("stock~parts", "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(f->log_flag, 0);
}

}  // namespace
