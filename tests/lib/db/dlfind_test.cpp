// Tests of dlfind and dlbuild: logical files of a named data base and of the
// data base of DBASE, the kept entry, overlong names, and the paths built
// from relative and absolute logical paths.
#include <filesystem>

#include "lib/db/dbfixture.h"

namespace {

using dbtest::DirectoryTest;

class DlfindTest : public DirectoryTest {};

TEST_F(DlfindTest, FindsALogicalFileOfADataBase) {
  add_sample();
  const LogicalFileEntry* e = dlfind("sales", "orders");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_EQ(derror(), 0);
  EXPECT_STREQ(e->database_name, "sales");
  EXPECT_STREQ(e->logical_name, "orders");
  EXPECT_STREQ(e->path, "orders");
  EXPECT_EQ(e->log_flag, 1);
  EXPECT_EQ(open_count(), 0);

  // The entry kept from the lookup above has the same logical name, so a match on that name alone
  // would return the sales entry again; path and log flag tell the two apart.
  e = dlfind("stock", "orders");  // the same logical name in another data base
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_STREQ(e->path, "orders/current");
  EXPECT_EQ(e->log_flag, 0);
}

TEST_F(DlfindTest, WithoutADataBaseNameTakesDbase) {
  add_sample();
  EXPECT_EQ(dlfind(nullptr, "orders"), nullptr);
  EXPECT_EQ(derror(), derr::kNoDataBaseName);
  setenv("DBASE", "stock", 1);
  const LogicalFileEntry* e = dlfind("", "orders");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_STREQ(e->database_name, "stock");
  // DBASE now names a data base without an entry. The error is the data base one, so the name
  // taken from DBASE is looked up before the logical file is.
  setenv("DBASE", "nothing", 1);
  EXPECT_EQ(dlfind(nullptr, "orders"), nullptr);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
}

TEST_F(DlfindTest, AMissingLogicalFileIsNotFound) {
  add_sample();
  // The sample does have a logical file rates, but under sales; both names must match for an entry
  // to be found.
  EXPECT_EQ(dlfind("stock", "rates"), nullptr);
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
  EXPECT_STREQ(derrmsg(), "logical file name rates not found");
}

TEST_F(DlfindTest, ASecondLookupIsServedFromTheKeptEntry) {
  add_sample();
  const LogicalFileEntry* first = dlfind("stock", "parts");
  ASSERT_NE(first, nullptr);
  // With data, dictionary and index files gone, a lookup that goes to disk can only fail. The
  // repeated name still gives the same pointer, while another logical name of the same data base
  // has to open the directory and ends in kCantOpen.
  for (const char* ext : {"", ".d", ".i"}) std::filesystem::remove(lfile_path() + ext);
  EXPECT_EQ(dlfind("stock", "parts"), first);
  EXPECT_EQ(derror(), 0);
  EXPECT_EQ(dlfind("stock", "orders"), nullptr);
  EXPECT_EQ(derror(), derr::kCantOpen);
}

TEST_F(DlfindTest, NamesLongerThanTheStoredFieldsAreNotFound) {
  // 32 characters fill both stored name fields completely, leaving no terminator, so the
  // comparison has to stop at the field width.
  const std::string full(32, 'd');
  add_logical(dbtest::logical(full, full, "p"));
  const LogicalFileEntry* e = dlfind(full.c_str(), full.c_str());
  ASSERT_NE(e, nullptr) << derrmsg();
  // Cut to 32 characters this name would equal the stored one and find its entry, so the length
  // itself must rule it out. An overlong data base name given explicitly yields the logical name
  // error too, unlike the unknown DBASE name above.
  const std::string longer = full + "z";
  EXPECT_EQ(dlfind(full.c_str(), longer.c_str()), nullptr);
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
  EXPECT_EQ(dlfind(longer.c_str(), full.c_str()), nullptr);
  EXPECT_EQ(derror(), derr::kLogicalNameNotFound);
}

struct BuildCase {
  const char* directory;
  const char* path;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BuildCase; failure messages then show the two paths.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.directory << " + " << c.path; }

class DlbuildTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(DlbuildTest, BuildsThePhysicalPath) {
  const BuildCase& c = GetParam();
  DataBaseEntry d = dbtest::database("db", c.directory);
  LogicalFileEntry l = dbtest::logical("db", "x", c.path);
  EXPECT_STREQ(dlbuild(&d, &l), c.expected);
}

// A logical path that begins with a slash or a backslash is absolute and replaces the directory.
// Otherwise the two are joined with one slash, even when the directory is itself relative: rel and
// parts give rel/parts.
INSTANTIATE_TEST_SUITE_P(Paths, DlbuildTest,
                         ::testing::Values(BuildCase{"/srv/stock", "parts", "/srv/stock/parts"},
                                           BuildCase{"/srv/stock", "sub/parts", "/srv/stock/sub/parts"},
                                           BuildCase{"/srv/stock", "/abs/parts", "/abs/parts"},
                                           BuildCase{"/srv/stock", "\\abs\\parts", "\\abs\\parts"},
                                           BuildCase{"rel", "parts", "rel/parts"}));

TEST(Dlbuild, ReadsFullFieldsOnlyWithinTheirWidths) {
  DataBaseEntry d{};
  LogicalFileEntry l{};
  std::memset(d.directory, 'D', sizeof d.directory);  // no terminators anywhere
  std::memset(d.log_path, 'L', sizeof d.log_path);
  std::memset(l.path, 'P', sizeof l.path);
  l.log_flag = 'F';
  // The result is 45 + 1 + 71 = 117 characters, the full directory, a slash and the full path.
  // Each field has its own fill letter, so an L or F in the result would betray a read beyond a
  // field's end.
  EXPECT_EQ(std::string(dlbuild(&d, &l)), std::string(45, 'D') + "/" + std::string(71, 'P'));
}

}  // namespace
