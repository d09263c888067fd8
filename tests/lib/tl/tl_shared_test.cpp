// tl_shared_test: a log that other processes append to as well. A change
// that is undone takes its records back out of the log only when nothing
// of another writer's stands after them; the other writer's records are
// never cut.
#include <fcntl.h>
#include <unistd.h>

#include "tlfixture.h"

namespace tltest {
namespace {

class TlShared : public LogDir {
 protected:
  // Appends bytes to the log as another process would.
  void append_foreign(const Bytes& b) {
    int fd = ::open(log_path().c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    ::close(fd);
  }
};

TEST_F(TlShared, RewindCutsBackOnlyRecordsOfItsOwn) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  Bytes a = record("A00001", 7, "first");
  ASSERT_EQ(dinsert(a.data(), f), 1) << derrmsg();
  const Bytes before = log_bytes();

  // Our own record alone after the mark: cut off again.
  int64_t mark = tlmark();
  ASSERT_EQ(tlimage(f, kLogOpInsert, kLogAfterImage), 1);
  tlrewind(mark);
  EXPECT_EQ(log_bytes(), before);

  // Another writer's record after ours: both stay.
  mark = tlmark();
  ASSERT_EQ(tlimage(f, kLogOpInsert, kLogAfterImage), 1);
  const Bytes foreign = image(6, 13, 4097, 9, record("Z00009", 1, "theirs"));
  append_foreign(foreign);
  const Bytes with_foreign = log_bytes();
  tlrewind(mark);
  EXPECT_EQ(log_bytes(), with_foreign);

  // Another writer's record between the mark and ours: nothing is cut.
  mark = tlmark();
  append_foreign(foreign);
  ASSERT_EQ(tlimage(f, kLogOpInsert, kLogAfterImage), 1);
  const Bytes interleaved = log_bytes();
  tlrewind(mark);
  EXPECT_EQ(log_bytes(), interleaved);

  // The next record of ours goes after all of it.
  ASSERT_EQ(dclose(f), 1);
  Bytes all = log_bytes();
  ASSERT_GT(all.size(), interleaved.size());
  EXPECT_TRUE(std::equal(interleaved.begin(), interleaved.end(), all.begin()));
}

}  // namespace
}  // namespace tltest
