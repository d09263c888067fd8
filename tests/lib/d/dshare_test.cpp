// Tests of the shared operating-system files: canonical paths, reference
// counts, and the refusal to write through a file opened read-only.
#include <cerrno>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/dtables.h"
#include "err/derror.h"
#include "lib/dt/dtfixture.h"

namespace {

// The tests check that dcanon reduces different spellings of a path to one absolute form, and that
// opens agreeing on that form share one PhysicalFile, its handle and its reference count. The
// fixture works inside the test directory so that relative names can be used. It closes leftover
// files and restores the old working directory before the base teardown.
const char* kPlain = "field code char 6\nfield qty integer\n";

class DshareTest : public dttest::TempDir {
 protected:
  void SetUp() override {
    dttest::TempDir::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    // Must follow the base SetUp, which provides dir_; the old directory is saved first because
    // getcwd could not recover it afterwards.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    for (FileControlBlock* f = open_files(); f != nullptr; f = open_files()) dclose(f);
    ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    dttest::TempDir::TearDown();
  }
  std::string saved_cwd_;
};

TEST(DcanonTest, ResolvesDotsAndSlashesLexically) {
  // The paths need not exist, since only the text is resolved. A ".." at the root stays there, so
  // "/../a" becomes "/a".
  struct { const char* path; const char* canonical; } cases[] = {
      {"/a/b/c", "/a/b/c"},     {"/a//b/./c", "/a/b/c"}, {"/a/b/../c", "/a/c"},
      {"/../a", "/a"},          {"/a/b/", "/a/b"},       {"/", "/"},
      {"/A/b", "/A/b"},  // case is kept
  };
  for (auto c : cases) {
    std::string out;
    EXPECT_TRUE(dcanon(c.path, out)) << c.path;
    EXPECT_EQ(out, c.canonical) << c.path;
  }
}

TEST(DcanonTest, RelativePathsStartAtTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string out;
  // The 6 is a slash plus the five characters of "x/./y" as written, slightly more than the four
  // that "/x/y" adds to the result.
  if (std::string(cwd).size() + 6 > kCanonicalPathMax) GTEST_SKIP() << "working directory too long";
  ASSERT_TRUE(dcanon("x/./y", out));
  EXPECT_EQ(out, std::string(cwd) == "/" ? "/x/y" : std::string(cwd) + "/x/y");
}

TEST(DcanonTest, LongerThan79CharactersIsRefused) {
  std::string out;
  // One slash and 78 letters make exactly 79 characters, the longest accepted form; the "b" added
  // below makes 80.
  std::string seventy_nine = "/" + std::string(78, 'a');
  EXPECT_TRUE(dcanon(seventy_nine.c_str(), out));
  errno = 0;
  EXPECT_FALSE(dcanon((seventy_nine + "b").c_str(), out));
  EXPECT_EQ(errno, ENAMETOOLONG);
  // What resolves to 79 characters is fine however long it was written.
  EXPECT_TRUE(dcanon(("/x/.." + seventy_nine).c_str(), out));
}

TEST_F(DshareTest, TwoFormsOfOnePathShareOneFile) {
  std::filesystem::create_directory("data");
  make_file("data/stock", kPlain);
  FileControlBlock* a = dopen("data/stock", "r");
  FileControlBlock* b = dopen("./data//stock", "u");
  ASSERT_NE(a, nullptr) << derrmsg();
  ASSERT_NE(b, nullptr) << derrmsg();
  EXPECT_EQ(a->data_file_entry, b->data_file_entry);
  EXPECT_EQ(a->data_handle, b->data_handle);
  EXPECT_EQ(a->data_file_entry->ref_count, 2);
  EXPECT_EQ(a->data_file_entry->canonical_path, dir_ + "/data/stock");
  FileControlBlock* c = dopen((dir_ + "/data/../data/stock").c_str(), "r");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->data_file_entry, a->data_file_entry);
  EXPECT_EQ(a->data_file_entry->ref_count, 3);

  EXPECT_EQ(dclose(a), 1);
  EXPECT_EQ(b->data_file_entry->ref_count, 2);
  EXPECT_EQ(dcheck(b, kNeedRead | kNeedWrite), 1);
  const char buf[] = "a";
  // Writing through the handle after a has closed shows that closing one sharer leaves the file
  // open and writable for the others.
  EXPECT_EQ(sys::file_write_at(b->data_handle, buf, 1, 0), 1);
  EXPECT_EQ(dclose(c), 1);
  EXPECT_EQ(dclose(b), 1);
  EXPECT_EQ(physical_files(), nullptr);
}

TEST_F(DshareTest, ReadOnlyFileAskedForWritingGives1002ReasonUnknown) {
  make_file("stock", kPlain);
  // Opens of a read-only open: probe, dictionary, then the data file read-write
  // (refused here, as a read-only file would be) and read-only.
  sys::file_fault(sys::FileOp::Open, 3, EACCES);
  FileControlBlock* a = dopen("stock", "r");
  ASSERT_NE(a, nullptr) << derrmsg();
  // share_mode holds the access the system granted, which the fallback limited to reading.
  EXPECT_EQ(a->data_file_entry->share_mode, kShareRead);
  long handles = handles_open();
  // An update open can't join a file held read-only, so it is refused; the handle count below
  // shows that it leaks nothing.
  EXPECT_EQ(dopen("stock", "u"), nullptr);
  EXPECT_EQ(derror(), 1002);
  EXPECT_STREQ(derrmsg(), "can't open `stock' [reason unknown]");
  EXPECT_EQ(handles_open(), handles);
  // Reading it again is fine and shares it.
  FileControlBlock* b = dopen("stock", "r");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data_file_entry, a->data_file_entry);
  EXPECT_EQ(a->data_file_entry->ref_count, 2);
}

TEST_F(DshareTest, ReadOpensReadWriteWhenItCan) {
  make_file("stock", kPlain);
  FileControlBlock* a = dopen("stock", "r");
  ASSERT_NE(a, nullptr);
  // A read request still gets a read-write handle where possible, so that the later update open
  // can share it instead of being refused.
  EXPECT_EQ(a->data_file_entry->share_mode, kShareWrite);
  FileControlBlock* b = dopen("stock", "u");
  ASSERT_NE(b, nullptr) << derrmsg();
  EXPECT_EQ(b->data_file_entry, a->data_file_entry);
}

TEST_F(DshareTest, DpopenAndDpcloseCountReferences) {
  make_file("stock", kPlain);
  PhysicalFile* p = dpopen("stock", kShareRead);
  ASSERT_NE(p, nullptr);
  PhysicalFile* q = dpopen("./stock", kShareWrite);
  EXPECT_EQ(p, q);
  EXPECT_EQ(p->ref_count, 2);
  // Copied out because p is not to be used once the last close has released the entry.
  int handle = p->handle;
  EXPECT_EQ(dpclose(handle), handle);
  EXPECT_EQ(p->ref_count, 1);
  EXPECT_EQ(dpclose(handle), handle);
  EXPECT_EQ(physical_files(), nullptr);
  // With no entry left for this handle, dpclose reports -1 instead of the handle.
  EXPECT_EQ(dpclose(handle), -1);
  EXPECT_EQ(dpopen("missing", kShareRead), nullptr);
  EXPECT_EQ(derror(), 1002);
  EXPECT_STREQ(derrmsg(), "can't open `missing' [No such file or directory]");
}

TEST_F(DshareTest, PathTooLongToShareGives1002) {
  std::string deep = std::string(80, 'd');
  EXPECT_EQ(dpopen(deep.c_str(), kShareRead), nullptr);
  EXPECT_EQ(derror(), 1002);
  // The message keeps only the first 40 characters of the name, so 80 letters are cut to half.
  EXPECT_EQ(std::string(derrmsg()), "can't open `" + deep.substr(0, 40) + "' [File name too long]");
}

}  // namespace
