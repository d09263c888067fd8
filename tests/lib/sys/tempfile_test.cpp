// tempfile: names made from TMPDIR, the prefix, the counter and the process
// number; files made anew with mode 0600 and never over an existing file.
#include "sys/tempfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Gives the low 15 bits of x as three base-32 digits, lowest five bits first. For 1234 the digit
// values are 18, 6 and 1, so the result is "I61"; higher bits are dropped, so 32768 gives "000".
std::string digits_of(unsigned long x) {
  const char* d = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string s;
  for (int i = 0; i < 3; ++i, x >>= 5) s += d[x & 31];
  return s;
}

class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen letters over the X's, so the pattern has to be a writable array,
    // not a string literal.
    char pattern[] = "/tmp/tempfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. had_ keeps an unset
    // variable apart from an empty one, so TearDown can restore either.
    if (had_) old_ = old;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
    std::filesystem::remove_all(dir_);
  }
  // Asks for the coming name without using it up; the tests rely on temp_file_create trying this
  // same name first.
  std::string next(const char* prefix) {
    char name[PATH_MAX];
    EXPECT_TRUE(sys::temp_file_next_name(prefix, name, sizeof name));
    return name;
  }
  std::string dir_, old_;
  bool had_ = false;
};

TEST_F(TempFileTest, NameIsDirPrefixCounterAndProcessDigits) {
  const std::string first = next("sA");
  // One slash, then eight characters: two of prefix, three of counter, three of process number.
  ASSERT_EQ(first.size(), dir_.size() + 1 + 8);
  EXPECT_EQ(first.substr(0, dir_.size() + 3), dir_ + "/sA");
  EXPECT_EQ(first.substr(first.size() - 3), digits_of(static_cast<unsigned long>(getpid())));

  char name[PATH_MAX];
  int fd = sys::temp_file_create("sA", name, sizeof name, 0666, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(name, first);
  // The counter moved on by one: its least significant digit comes first.
  const std::string counter = first.substr(dir_.size() + 3, 3);
  const std::string after = next("sB");
  EXPECT_EQ(after.substr(dir_.size() + 1, 2), "sB");
  EXPECT_NE(after.substr(dir_.size() + 3, 3), counter);

  struct stat st {};
  ASSERT_EQ(stat(name, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "made for its owner alone whatever the mode asked";
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(TempFileTest, CounterDigitsGrowLeastSignificantFirst) {
  // Two names in a row differ by one in the counter: the first digit of the
  // counter part steps (0 -> 1, ..., V -> 0 with a carry into the second).
  const std::string a = next("sA");
  char name[PATH_MAX];
  int fd = sys::temp_file_create("sA", name, sizeof name, 0600, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string b = next("sA");
  const std::string d = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  const size_t at = dir_.size() + 3;
  const size_t low_a = d.find(a[at]), low_b = d.find(b[at]);
  EXPECT_EQ(low_b, (low_a + 1) % 32);
  // After a V the carry changes the second digit, so the upper two digits are compared only when
  // the low one did not wrap.
  if (low_a != 31) {
    EXPECT_EQ(a.substr(at + 1, 2), b.substr(at + 1, 2));
  }
}

TEST_F(TempFileTest, ExistingNameIsSkippedAndLeftAlone) {
  // The file is planted under the name the next create tries first, which forces the collision.
  const std::string taken = next("sC");
  { std::ofstream(taken) << "someone else's"; }
  char name[PATH_MAX];
  int fd = sys::temp_file_create("sC", name, sizeof name, 0600, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_NE(std::string(name), taken);
  std::ifstream in(taken);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(TempFileTest, SymbolicLinkUnderTheNextNameIsNeverFollowed) {
  const std::string taken = next("sD");
  const std::string target = dir_ + "/target";
  // The link dangles: target does not exist, so an open that followed the link would create it and
  // fail the last check.
  ASSERT_EQ(symlink(target.c_str(), taken.c_str()), 0);
  char name[PATH_MAX];
  int fd = sys::temp_file_create("sD", name, sizeof name, 0600, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_NE(std::string(name), taken);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(TempFileTest, FailuresReturnMinusOne) {
  char name[PATH_MAX];
  setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  errno = 0;
  EXPECT_EQ(sys::temp_file_create("sA", name, sizeof name, 0600, 0), -1);
  EXPECT_EQ(errno, ENOENT);

  char small[16];
  setenv("TMPDIR", dir_.c_str(), 1);
  // The directory alone has 25 characters, so no name in it fits 16 bytes. TMPDIR is valid again
  // here, which leaves the buffer size as the cause.
  EXPECT_EQ(sys::temp_file_create("sA", small, sizeof small, 0600, 0), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(TempFileTest, LongDirectoryFitsAPathSizedBuffer) {
  std::string deep = dir_;
  // Each level adds 27 characters, so the 25 of dir_ grow to 214 after seven levels.
  while (deep.size() < 200) {
    deep += "/abcdefghijklmnopqrstuvwxyz";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  setenv("TMPDIR", deep.c_str(), 1);
  char name[PATH_MAX];
  int fd = sys::temp_file_create("sA", name, sizeof name, 0600, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(std::string(name).substr(0, deep.size() + 3), deep + "/sA");
}

TEST_F(TempFileTest, DirectoryEndingInSlashAndUnsetDirectory) {
  setenv("TMPDIR", (dir_ + "/").c_str(), 1);
  // The separator is added even after a trailing slash; the doubled slash still names the same
  // directory.
  EXPECT_EQ(next("sA").substr(0, dir_.size() + 4), dir_ + "//sA");
  unsetenv("TMPDIR");
  EXPECT_EQ(next("sA").substr(0, 7), "/tmp/sA");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(next("sA").substr(0, 7), "/tmp/sA");
}

}  // namespace
