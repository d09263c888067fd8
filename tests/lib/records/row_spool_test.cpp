// Tests of the row spool: rows read back in order, whole, however the
// buffer splits them between the file and memory, and as often as the
// spool is rewound; a row of another length than asked is a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recfixture.h"
#include "row_spool.h"

namespace {

zdb::Row row(long line, size_t length) {
  zdb::Row r{line, std::vector<uint8_t>(length)};
  for (size_t i = 0; i < length; ++i) r.buffer[i] = static_cast<uint8_t>(line * 31 + static_cast<long>(i));
  return r;
}

TEST(RowSpool, RowsComeBackInOrderAtEveryBufferSize) {
  const std::string dir = rectest::temp_dir();
  for (size_t buffer : {size_t(1), size_t(12), size_t(13), size_t(40), size_t(100), size_t(4096), size_t(4) << 20}) {
    SCOPED_TRACE("a buffer of " + std::to_string(buffer) + " bytes");
    zdb::RowSpool spool(dir, buffer);
    for (long i = 0; i < 500; ++i) spool.push_back(row(i * 2 + 1, 23));
    ASSERT_EQ(spool.failed(), "");
    EXPECT_EQ(spool.size(), 500u);
    EXPECT_EQ(spool.row_size(), 23u);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(spool.rewind());
      long line = 0;
      std::vector<uint8_t> b(23);
      for (long i = 0; i < 500; ++i) {
        ASSERT_TRUE(spool.next(&line, b.data(), b.size())) << i << ": " << spool.failed();
        EXPECT_EQ(line, i * 2 + 1);
        EXPECT_EQ(b, row(i * 2 + 1, 23).buffer);
      }
      EXPECT_FALSE(spool.next(&line, b.data(), b.size()));
      EXPECT_EQ(spool.failed(), "");
    }
  }
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(RowSpool, RowsOfEveryLengthAndARowOfTheWrongLength) {
  const std::string dir = rectest::temp_dir();
  zdb::RowSpool spool(dir, 64);
  for (long i = 0; i < 100; ++i) spool.push_back(row(i, static_cast<size_t>(i % 90)));
  ASSERT_TRUE(spool.rewind());
  zdb::Row r;
  for (long i = 0; i < 100; ++i) {
    ASSERT_TRUE(spool.next(&r)) << i << ": " << spool.failed();
    EXPECT_EQ(r.line, i);
    EXPECT_EQ(r.buffer, row(i, static_cast<size_t>(i % 90)).buffer);
  }
  EXPECT_FALSE(spool.next(&r));
  ASSERT_TRUE(spool.rewind());
  long line = 0;
  std::vector<uint8_t> b(5);
  EXPECT_FALSE(spool.next(&line, b.data(), b.size()));  // row 0 has no bytes
  EXPECT_EQ(spool.failed().rfind("can't read the spool file back", 0), 0u) << spool.failed();
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
