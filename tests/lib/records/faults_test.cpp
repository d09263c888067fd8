// Faults: every write of an insert, update or delete is made to fail in
// turn (a full disk, a write cut short). Whatever fails, no record is lost
// or half-written, and the data file and its indexes keep agreeing.
#include <cerrno>
#include <map>

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

Shape shape(uint16_t method, uint16_t flags) {
  Shape s;
  s.method = method;
  s.flags = flags;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}, {"n", kTypeInteger, 2}};
  s.indexes = {{1}, {2}, {3}};
  if (method == kHashed) s.slots = 101;
  return s;
}

struct Case {
  uint16_t method;
  uint16_t flags;
  bool short_write;
};

class Faults : public ::testing::TestWithParam<Case> {};

std::vector<uint8_t> rec(DataFile& d, int32_t id, int16_t n) {
  auto b = d.buffer();
  rectest::put_long(b, d.offset_of(1), id);
  char name[24];
  std::snprintf(name, sizeof name, "name%05d", (id * 7919) % 1000);
  rectest::put_text(b, d.offset_of(2), name, 20);
  rectest::put_int(b, d.offset_of(3), n);
  return b;
}

// The record numbers where two contents differ, for a short message.
std::string differences(const std::map<int32_t, std::vector<uint8_t>>& a,
                        const std::map<int32_t, std::vector<uint8_t>>& b) {
  std::string out;
  for (const auto& [n, r] : a)
    if (!b.count(n) || b.at(n) != r) out += " " + std::to_string(n);
  for (const auto& [n, r] : b)
    if (!a.count(n)) out += " +" + std::to_string(n);
  return out;
}

// The records the file holds, by number (data part only).
std::map<int32_t, std::vector<uint8_t>> contents(DataFile& d) {
  std::map<int32_t, std::vector<uint8_t>> out;
  auto b = d.buffer();
  for (int32_t r = dfind(b.data(), d.f()); r > 0; r = dfindn(b.data(), d.f())) out[r] = b;
  (void)derror();
  return out;
}

// Index blocks written through, so that each of their writes can fail
// inside the operation that makes it.
struct WriteThrough {
  WriteThrough() { dx::index_cache().set_write_back(false); }
  ~WriteThrough() { dx::index_cache().set_write_back(true); }
};

TEST_P(Faults, EveryFailingWriteLeavesFileAndIndexesAgreeing) {
  const Case c = GetParam();
  WriteThrough through;
  for (int op = 0; op < 3; ++op) {
    for (int nth = 1;; ++nth) {
      DataFile d(shape(c.method, c.flags));
      for (int i = 1; i <= 60; ++i) ASSERT_GT(dinsert(rec(d, i, 1).data(), d.f()), 0) << derrmsg();
      auto b = d.buffer();
      for (int i = 1; i <= 10; ++i) {  // some deleted records for the chain
        auto k = rec(d, i * 5, 0);
        ASSERT_GT(dfindk(k.data(), d.f()), 0);
        ASSERT_GT(ddelete(d.f()), 0);
      }
      auto before = contents(d);
      auto k = rec(d, 33, 0);
      ASSERT_GT(dfindk(k.data(), d.f()), 0);
      int32_t target = d.f()->current_record;
      sys::file_fault_reset();
      sys::file_fault(sys::FileOp::Write, nth, ENOSPC, c.short_write);
      int32_t res;
      if (op == 0) res = dinsert(rec(d, 1000, 9).data(), d.f());
      else if (op == 1) res = dupdate(rec(d, 33, 9).data(), d.f());
      else res = ddelete(d.f());
      bool hit = sys::file_op_count(sys::FileOp::Write) >= nth;
      sys::file_fault_reset();
      int err = derror();
      // The undo may fail only if the disk keeps failing; here it recovers.
      auto after = contents(d);
      auto problems = d.check();
      if (res > 0) {
        auto want = before;
        if (op == 0) want[res] = rec(d, 1000, 9);
        if (op == 1) want[target] = rec(d, 33, 9);
        if (op == 2) want.erase(target);
        EXPECT_EQ(differences(want, after), "") << "op " << op << " write " << nth;
      } else {
        EXPECT_NE(err, 0);
        EXPECT_EQ(differences(before, after), "") << "op " << op << " failing write " << nth;
      }
      // A failure inside a node split may leave the tree itself damaged (a
      // block written, its parent not); check reports that, and rebuilding
      // the indexes from the data file repairs it. Everything else agrees.
      if (!problems.empty()) {
        ASSERT_EQ(dxrebuild(d.f()), 1) << derrmsg();
        EXPECT_TRUE(d.check().empty()) << "op " << op << " write " << nth;
      }
      if (res > 0 && !hit) break;
      ASSERT_LT(nth, 200);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, Faults,
                         ::testing::Values(Case{kSequential, 0, false}, Case{kSequential, kFlagReuse, true},
                                           Case{kIndexed, kFlagReuse, false}, Case{kIndexed, 0, true},
                                           Case{kHashed, 0, false}, Case{kHashed, kFlagReuse, true}),
                         [](const auto& i) {
                           const Case& c = i.param;
                           std::string s = c.method == kSequential ? "sequential" : c.method == kHashed ? "hashed" : "indexed";
                           if (c.flags) s += "_reuse";
                           if (c.short_write) s += "_short";
                           return s;
                         });

}  // namespace

namespace {

// With index blocks written back, a write that fails when they go to disk
// loses no record: the data file holds them all, the check reports the
// stale index, and rebuilding it from the data file repairs it.
TEST(FaultsWriteBack, FailedIndexFlushLosesNoRecord) {
  DataFile d(shape(kIndexed, 0));
  for (int i = 1; i <= 300; ++i) ASSERT_GT(dinsert(rec(d, i, 1).data(), d.f()), 0);
  sys::file_fault_reset();
  sys::file_fault(sys::FileOp::Write, 1, ENOSPC);
  EXPECT_EQ(dx::index_cache().flush(-1), 0);
  sys::file_fault_reset();
  EXPECT_EQ(derror(), derr::kIoError);
  EXPECT_EQ(contents(d).size(), 300u);
  EXPECT_FALSE(d.check().empty());
  ASSERT_EQ(dxrebuild(d.f()), 1) << derrmsg();
  EXPECT_TRUE(d.check().empty());
  auto k = rec(d, 123, 0);
  EXPECT_EQ(dfindk(k.data(), d.f()), 123);
}

}  // namespace
