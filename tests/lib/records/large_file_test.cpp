// A sequential file larger than 4 GiB (made sparse: no disk is used). A
// new record goes at the file's end while its number fits in 32 bits; a
// file with more records than that refuses it as full and is left as it
// was.
#include <sys/stat.h>

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

struct Case {
  const char* what;
  uint16_t text_length;  // the record is the status byte and this text
  int64_t records;       // whole records in the file before the insert
  int32_t expected;      // the new record's number, -1 for file full
};

int64_t size_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

class LargeSequentialFile : public ::testing::TestWithParam<Case> {};

TEST_P(LargeSequentialFile, InsertGoesAtTheEndOrTheFileIsFull) {
  const Case& c = GetParam();
  Shape s;
  s.fields = {{"t", kTypeChar, c.text_length}};
  DataFile d(s);
  const int64_t length = d.f()->record_length;
  const int64_t size = c.records * length;
  ASSERT_GT(size, int64_t{1} << 32);
  ASSERT_EQ(truncate(d.path().c_str(), size), 0);
  d.reopen("u");
  ASSERT_NE(d.f(), nullptr);

  auto b = d.buffer();
  rectest::put_text(b, 0, "zz", c.text_length);
  const int32_t got = dinsert(b.data(), d.f());
  const int code = derror();
  EXPECT_EQ(got, c.expected) << c.what;
  d.reopen("r");
  if (c.expected < 0) {
    EXPECT_EQ(code, derr::kFileFull);
    EXPECT_EQ(size_of(d.path()), size);
  } else {
    EXPECT_EQ(code, 0) << derrmsg();
    EXPECT_EQ(size_of(d.path()), size + length);
    ASSERT_EQ(dread(d.f(), c.expected), 1) << derrmsg();
    EXPECT_EQ(d.f()->record_buffer[0], kStatusActive);
    EXPECT_EQ(d.f()->record_buffer[1], 'z');
    // Nothing was written inside the file.
    ASSERT_EQ(dread(d.f(), c.expected - 1), 1) << derrmsg();
    EXPECT_EQ(d.f()->record_buffer[0], kStatusUnused);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, LargeSequentialFile,
    ::testing::Values(
        // 5 GiB of 2-byte records: more than a record number can count.
        Case{"more records than a number holds", 1, int64_t{5} << 29, -1},
        // 8 GiB of 4-byte records: the last numbers still fit.
        Case{"past 4 GiB, numbers in range", 3, (int64_t{1} << 31) - 10, static_cast<int32_t>((int64_t{1} << 31) - 9)}),
    [](const ::testing::TestParamInfo<Case>& i) { return i.param.expected < 0 ? "TooManyRecords" : "NumbersInRange"; });

}  // namespace
