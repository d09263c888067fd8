// Tests of the read-only maps behind the page caches: a mapped file is read
// in place without read calls; a page the cache holds (changed and not yet
// written, for a cache that writes back) is read from the cache first; the
// marks of mapped blocks go back to 0 when a block is written or taken into
// the cache; bytes past the mapped size are read through the cache.
#include <fcntl.h>

#include <cstring>
#include <vector>

#include "dx/dxmap.h"
#include "dxfixture.h"

namespace {

constexpr int kBlock = dx::kMapBlock;

struct BlockFile {
  std::string dir = dxtest::temp_dir();
  int fd = -1;
  explicit BlockFile(int blocks) {
    fd = sys::file_open((dir + "/f").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    std::vector<uint8_t> b(static_cast<size_t>(blocks) * kBlock);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + i / kBlock);
    EXPECT_EQ(sys::file_write_at(fd, b.data(), b.size(), 0), static_cast<long>(b.size()));
  }
  ~BlockFile() {
    dx::unmap_file(fd);
    sys::file_close(fd);
    (void)std::system(("rm -rf '" + dir + "'").c_str());
  }
};

std::vector<uint8_t> filled(uint8_t v) { return std::vector<uint8_t>(kBlock, v); }

TEST(DxMap, MappedBytesAreReadInPlaceAndHeldPagesFirst) {
  BlockFile f(8);
  dx::PageCache c(kBlock, 4, true);
  ASSERT_TRUE(dx::map_file(f.fd));
  const dx::FileMap* m = dx::file_map(f.fd);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->size, 8 * kBlock);
  const long reads = sys::file_op_count(sys::FileOp::Read);
  EXPECT_EQ(c.peek(f.fd, 2 * kBlock, kBlock), m->bytes + 2 * kBlock);
  uint8_t got[3 * kBlock];
  EXPECT_EQ(c.read(f.fd, got, sizeof got, kBlock + 100), static_cast<long>(sizeof got));
  EXPECT_EQ(std::memcmp(got, m->bytes + kBlock + 100, sizeof got), 0);
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Read), reads);
  // A block changed in the cache (not yet in the file) is read from there.
  const auto changed = filled(0xAB);
  ASSERT_EQ(c.write(f.fd, changed.data(), kBlock, 2 * kBlock), kBlock);
  const uint8_t* p = c.peek(f.fd, 2 * kBlock, kBlock);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, m->bytes + 2 * kBlock);
  EXPECT_EQ(std::memcmp(p, changed.data(), kBlock), 0);
  EXPECT_NE(m->bytes[2 * kBlock], 0xAB);  // the file still holds the old bytes
  ASSERT_EQ(c.read(f.fd, got, sizeof got, kBlock), static_cast<long>(sizeof got));
  EXPECT_EQ(std::memcmp(got + kBlock, changed.data(), kBlock), 0);
  // Written and dropped from the cache, the block is read from the map again.
  ASSERT_EQ(c.flush(f.fd), 1);
  c.forget(f.fd);
  EXPECT_EQ(c.peek(f.fd, 2 * kBlock, kBlock), m->bytes + 2 * kBlock);
  EXPECT_EQ(std::memcmp(m->bytes + 2 * kBlock, changed.data(), kBlock), 0);
}

TEST(DxMap, MarksGoBackToZeroWhenABlockIsWrittenOrTakenIntoTheCache) {
  BlockFile f(8);
  dx::PageCache c(kBlock, 4, true);
  ASSERT_TRUE(dx::map_file(f.fd));
  const dx::FileMap* m = dx::file_map(f.fd);
  uint64_t* mark = nullptr;
  ASSERT_EQ(c.peek_marked(f.fd, 3 * kBlock, kBlock, &mark), m->bytes + 3 * kBlock);
  EXPECT_EQ(*mark, 0u);
  *mark = 5;
  uint64_t* again = nullptr;
  ASSERT_EQ(c.peek_marked(f.fd, 3 * kBlock, kBlock, &again), m->bytes + 3 * kBlock);
  EXPECT_EQ(again, mark);
  EXPECT_EQ(*again, 5u);
  // A write of part of the block takes it into the cache: its mark there
  // is 0, and so is the map's once the cache lets it go.
  const uint8_t four[4] = {1, 2, 3, 4};
  ASSERT_EQ(c.write(f.fd, four, 4, 3 * kBlock + 8), 4);
  uint64_t* held = nullptr;
  const uint8_t* p = c.peek_marked(f.fd, 3 * kBlock, kBlock, &held);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, m->bytes + 3 * kBlock);
  EXPECT_EQ(*held, 0u);
  EXPECT_EQ(*mark, 0u);
  ASSERT_EQ(c.flush(f.fd), 1);
  c.forget(f.fd);
  ASSERT_EQ(c.peek_marked(f.fd, 3 * kBlock, kBlock, &again), m->bytes + 3 * kBlock);
  EXPECT_EQ(*again, 0u);
  EXPECT_EQ(std::memcmp(m->bytes + 3 * kBlock + 8, four, 4), 0);
  // Unmarking a byte clears the mark of the block it lies in.
  *again = 9;
  dx::map_unmark(f.fd, 3 * kBlock + 100, 1);
  EXPECT_EQ(*again, 0u);
}

TEST(DxMap, PastTheMappedSizeTheCacheReads) {
  BlockFile f(4);
  dx::PageCache c(kBlock, 4, true);
  ASSERT_TRUE(dx::map_file(f.fd));
  const auto tail = filled(0x5C);
  ASSERT_EQ(c.write(f.fd, tail.data(), kBlock, 4 * kBlock), kBlock);  // the file grows
  ASSERT_EQ(c.flush(f.fd), 1);
  c.forget(f.fd);
  const uint8_t* p = c.peek(f.fd, 4 * kBlock, kBlock);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, tail.data(), kBlock), 0);
  uint8_t got[2 * kBlock];
  ASSERT_EQ(c.read(f.fd, got, sizeof got, 3 * kBlock), static_cast<long>(sizeof got));
  EXPECT_EQ(std::memcmp(got, dx::file_map(f.fd)->bytes + 3 * kBlock, kBlock), 0);
  EXPECT_EQ(std::memcmp(got + kBlock, tail.data(), kBlock), 0);
}

TEST(DxMap, MapsEndAndAreNotMadeForEmptyFilesOrWithTheCachesOff) {
  BlockFile f(2);
  BlockFile empty(0);
  EXPECT_FALSE(dx::map_file(empty.fd));
  EXPECT_EQ(dx::file_map(empty.fd), nullptr);
  dx::cache_enable(false);
  EXPECT_FALSE(dx::map_file(f.fd));
  dx::cache_enable(true);
  ASSERT_TRUE(dx::map_file(f.fd));
  ASSERT_TRUE(dx::map_file(f.fd));  // kept
  dx::unmap_file(f.fd);
  EXPECT_EQ(dx::file_map(f.fd), nullptr);
  ASSERT_TRUE(dx::map_file(f.fd));
  dx::cache_enable(false);  // ends every map
  EXPECT_EQ(dx::file_map(f.fd), nullptr);
  dx::cache_enable(true);
}

}  // namespace
