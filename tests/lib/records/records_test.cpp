// Tests of record I/O: positions, the control record and its chain of
// deleted records, status bytes, updates, and hashed slots.
#include "recfixture.h"
#include "repeated_keys.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

// id: long (4 bytes), name: char (20 bytes); primary key id.
Shape people(uint16_t method, uint16_t flags = 0, std::vector<std::vector<int>> idx = {{1}, {2}}) {
  Shape s;
  s.method = method;
  s.flags = flags;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}};
  s.indexes = idx;
  if (method == kHashed) s.slots = 10;
  return s;
}

std::vector<uint8_t> person(DataFile& d, int32_t id, const char* name) {
  auto b = d.buffer();
  rectest::put_long(b, d.offset_of(1), id);
  rectest::put_text(b, d.offset_of(2), name, 20);
  return b;
}

TEST(Records, ReuseChainGivesBackDeletedRecordsLastFirst) {
  DataFile d(people(kSequential, kFlagReuse));
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(dinsert(person(d, i, "x").data(), d.f()), i);
  auto b = d.buffer();
  ASSERT_EQ(dget(b.data(), 5, d.f()), 5);
  ASSERT_EQ(ddelete(d.f()), 5);
  ASSERT_EQ(dget(b.data(), 9, d.f()), 9);
  ASSERT_EQ(ddelete(d.f()), 9);
  auto ctrl = d.stored(0);
  EXPECT_EQ(ctrl[0], 'a');
  EXPECT_EQ(dx::get32(ctrl.data() + 1), 9);
  EXPECT_EQ(d.stored(9)[0], 'd');
  EXPECT_EQ(dx::get32(d.stored(9).data() + 1), 5);
  EXPECT_EQ(dx::get32(d.stored(5).data() + 1), 0);
  EXPECT_EQ(dinsert(person(d, 11, "y").data(), d.f()), 9);
  EXPECT_EQ(dinsert(person(d, 12, "y").data(), d.f()), 5);
  EXPECT_EQ(dinsert(person(d, 13, "y").data(), d.f()), 11);
  EXPECT_TRUE(d.check().empty());
}

TEST(Records, FirstInsertIntoEmptyReuseFileWritesZeroControlRecord) {
  DataFile d(people(kSequential, kFlagReuse));
  (void)derror();
  EXPECT_EQ(dinsert(person(d, 1, "a").data(), d.f()), 1);
  EXPECT_EQ(derror(), derr::kBadRecordNumber);
  auto ctrl = d.stored(0);
  ASSERT_EQ(ctrl.size(), d.f()->record_length);
  EXPECT_EQ(ctrl, std::vector<uint8_t>(ctrl.size(), 0));
  EXPECT_EQ(d.stored(1)[0], 'a');
}

TEST(Records, DgetRefusesDeletedAndMissingRecords) {
  DataFile d(people(kSequential));
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(dinsert(person(d, i, "x").data(), d.f()), i);
  auto b = d.buffer();
  ASSERT_EQ(dget(b.data(), 3, d.f()), 3);
  ASSERT_EQ(ddelete(d.f()), 3);
  (void)derror();
  EXPECT_EQ(dget(b.data(), 3, d.f()), -1);
  EXPECT_EQ(derror(), derr::kRecordNotActive);
  EXPECT_STREQ(derrmsg(), "record `3' not active");
  EXPECT_EQ(dget(b.data(), 99, d.f()), -1);
  EXPECT_EQ(derror(), derr::kBadRecordNumber);
  EXPECT_EQ(dget(b.data(), 0, d.f()), -1);
  EXPECT_EQ(derror(), derr::kBadRecordNumber);
  EXPECT_EQ(dget(b.data(), 4, d.f()), 4);
  EXPECT_EQ(dx::get32(b.data()), 4);
}

TEST(Records, UpdateOfThePrimaryKeyIsRefusedAndChangesNothing) {
  DataFile d(people(kIndexed));
  ASSERT_EQ(dinsert(person(d, 7, "Ann").data(), d.f()), 1);
  auto before = d.stored(1);
  auto idx = d.index_bytes();
  EXPECT_EQ(dupdate(person(d, 8, "Ann").data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kKeyChange);
  EXPECT_EQ(d.stored(1), before);
  EXPECT_EQ(d.index_bytes(), idx);
  // A change of a secondary key moves its entry.
  EXPECT_EQ(dupdate(person(d, 7, "Bob").data(), d.f()), 1);
  EXPECT_TRUE(d.check().empty());
  auto b = person(d, 0, "Bob");
  ASSERT_EQ(dseti(1, d.f()), 24);
  EXPECT_EQ(dfindm(b.data(), d.f()), 1);
}

TEST(Records, UpdateAndDeleteNeedACurrentRecord) {
  DataFile d(people(kSequential));
  ASSERT_EQ(dinsert(person(d, 1, "a").data(), d.f()), 1);
  auto b = d.buffer();
  ASSERT_EQ(dget(b.data(), 1, d.f()), 1);
  ASSERT_EQ(ddelete(d.f()), 1);
  EXPECT_EQ(ddelete(d.f()), -1);
  EXPECT_EQ(derror(), derr::kNoCurrentRecord);
  EXPECT_EQ(dupdate(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kNoCurrentRecord);
}

// The record to change must be active when it is read again (another
// handle may have deleted it), and the file open for writing.
TEST(Records, UpdateAndDeleteNeedAnActiveRecordInAFileOpenForWriting) {
  for (bool update : {true, false}) {
    SCOPED_TRACE(update ? "dupdate" : "ddelete");
    DataFile d(people(kSequential));
    ASSERT_EQ(dinsert(person(d, 1, "a").data(), d.f()), 1);
    ASSERT_EQ(dinsert(person(d, 2, "b").data(), d.f()), 2);
    auto b = d.buffer();
    ASSERT_EQ(dget(b.data(), 1, d.f()), 1);
    FileControlBlock* other = dopen(d.path().c_str(), "u");
    ASSERT_NE(other, nullptr) << derrmsg();
    auto o = d.buffer();
    ASSERT_EQ(dget(o.data(), 1, other), 1);
    ASSERT_EQ(ddelete(other), 1);
    EXPECT_EQ(dclose(other), 1);
    const auto before = d.data_bytes();
    EXPECT_EQ(update ? dupdate(b.data(), d.f()) : ddelete(d.f()), -1);
    EXPECT_EQ(derror(), derr::kRecordNotActive);
    EXPECT_EQ(d.data_bytes(), before);
    d.reopen("r");
    ASSERT_EQ(dget(b.data(), 2, d.f()), 2);
    EXPECT_EQ(update ? dupdate(b.data(), d.f()) : ddelete(d.f()), -1);
    EXPECT_EQ(derror(), derr::kNotForWriting);
    EXPECT_EQ(d.data_bytes(), before);
  }
}

TEST(Records, RecordCountRoundsUpAndLeavesOutTheControlRecord) {
  for (uint16_t flags : {uint16_t(0), kFlagReuse}) {
    Shape s;
    s.flags = flags;
    s.fields = {{"data", kTypeChar, 63}};
    DataFile d(s);
    std::vector<uint8_t> junk(1000, 'z');
    int fd = d.f()->data_handle;
    ASSERT_EQ(sys::file_write_at(fd, junk.data(), junk.size(), 0), 1000);
    dx::record_cache().forget(fd);
    EXPECT_EQ(dnrec(d.f()), flags ? 15 : 16);
  }
}

// A front-to-back scan over more records than one read-ahead block, that
// updates every record it reads and appends a few on its way: it meets
// each record once, sees its own appends, and leaves them all in the file.
TEST(Records, ScanThatUpdatesAndAppendsMeetsEveryRecordOnce) {
  DataFile d(people(kSequential, 0, {{1}}));
  const int n = 6000;  // 150 000 bytes of records
  for (int i = 1; i <= n; ++i) ASSERT_EQ(dinsert(person(d, i, "old").data(), d.f()), i);
  auto b = d.buffer();
  int seen = 0;
  for (int32_t r = dfind(b.data(), d.f()); r > 0; r = dfindn(b.data(), d.f())) {
    ++seen;
    int32_t id;
    std::memcpy(&id, b.data() + d.offset_of(1), 4);
    ASSERT_EQ(id, r);
    if (id > n) {
      ASSERT_EQ(std::memcmp(b.data() + d.offset_of(2), "added", 5), 0) << r;
      continue;
    }
    ASSERT_EQ(std::memcmp(b.data() + d.offset_of(2), "old ", 4), 0) << r;
    auto changed = person(d, id, "new");
    ASSERT_EQ(dupdate(changed.data(), d.f()), r);
    if (id % 1000 == 0) {
      auto added = person(d, n + id / 1000, "added");
      ASSERT_EQ(dinsert(added.data(), d.f()), n + id / 1000);
      ASSERT_EQ(dget(b.data(), r, d.f()), r);  // back to where the scan was
    }
  }
  EXPECT_EQ(seen, n + 6);
  auto all = d.data_bytes();
  const size_t len = d.f()->record_length;
  ASSERT_EQ(all.size(), (n + 6) * len);
  for (int r = 1; r <= n + 6; ++r) {
    const uint8_t* rec = all.data() + (r - 1) * len;
    ASSERT_EQ(rec[0], 'a') << r;
    ASSERT_EQ(std::memcmp(rec + d.f()->data_offset + d.offset_of(2), r <= n ? "new " : "added", 4), 0) << r;
  }
  EXPECT_TRUE(d.check().empty());
}

// Ids whose home slot (of 10) is `home`.
std::vector<int32_t> ids_with_home(int home, int n) {
  std::vector<int32_t> out;
  for (int32_t id = 1; static_cast<int>(out.size()) < n; ++id) {
    uint8_t k[4];
    dx::put32(k, id);
    if (dhash(0, k, 4) % 10 + 1 == home) out.push_back(id);
  }
  return out;
}

TEST(Records, HashedLinearProbingWrapsAndDeleteTidiesTheRun) {
  DataFile d(people(kHashed, 0, {{1}}));
  auto ids = ids_with_home(7, 4);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(dinsert(person(d, ids[i], "h").data(), d.f()), 7 + i);
  auto ten = ids_with_home(10, 2);
  ASSERT_EQ(dinsert(person(d, ten[0], "t").data(), d.f()), 1);  // slot 10 is taken: on to 1
  auto b = person(d, ten[0], "");
  EXPECT_EQ(dfindk(b.data(), d.f()), 1);
  // Free slot 1 again, then delete 8, 9 and 10.
  EXPECT_EQ(ddelete(d.f()), 10);  // slot 2 unused: 1 becomes unused, 10 stops the walk
  EXPECT_EQ(d.stored(1), std::vector<uint8_t>(d.f()->record_length, 0));
  auto g = d.buffer();
  ASSERT_EQ(dget(g.data(), 8, d.f()), 8);
  EXPECT_EQ(ddelete(d.f()), 9);   // slot 9 in use
  ASSERT_EQ(dget(g.data(), 9, d.f()), 9);
  EXPECT_EQ(ddelete(d.f()), 10);  // slot 10 in use
  ASSERT_EQ(dget(g.data(), 10, d.f()), 10);
  EXPECT_EQ(ddelete(d.f()), 7);   // slot 1 unused: 10, 9, 8 become unused
  for (int n : {8, 9, 10}) EXPECT_EQ(d.stored(n), std::vector<uint8_t>(d.f()->record_length, 0)) << n;
  EXPECT_EQ(d.stored(7)[0], 'a');
}

TEST(Records, HashedQuadraticProbesVisitOffsetsOfSquares) {
  Shape s = people(kHashed, 0, {{1}});
  s.probe_method = kProbeQuadratic;
  DataFile d(s);
  auto ids = ids_with_home(3, 5);
  const int want[] = {3, 4, 7, 2, 9};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dinsert(person(d, ids[i], "q").data(), d.f()), want[i]);
  auto b = person(d, ids[4], "");
  EXPECT_EQ(dfindk(b.data(), d.f()), 9);
}

TEST(Records, HashedFileFullAtTheProbeLimit) {
  DataFile d(people(kHashed, 0, {{1}}));
  auto ids = ids_with_home(4, 12);
  int placed = 0;
  for (int i = 0; i < 12; ++i)
    if (dinsert(person(d, ids[i], "f").data(), d.f()) > 0) ++placed;
  EXPECT_EQ(placed, 6);  // probe limit 10 / 2 + 1 = 6 slots from home
  (void)derror();
  EXPECT_EQ(dinsert(person(d, ids[11], "f").data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kFileFull);
}

TEST(Records, InsertWhoseLaterIndexRefusesLeavesNoEarlierEntries) {
  Shape s = people(kIndexed, 0, {{1}, {2}, {2, 1}});
  DataFile d(s);
  ASSERT_EQ(dinsert(person(d, 1, "Ann").data(), d.f()), 1);
  // Plant the entry record 2 will need in index 2: the index now disagrees
  // with the data file, as after a crash.
  auto planted = person(d, 2, "Bob");
  std::memcpy(d.f()->record_buffer.data() + d.f()->data_offset, planted.data(), planted.size());
  uint8_t e[512];
  ASSERT_EQ(dix(d.f(), 2, 2, e), 4 + 24);
  ASSERT_EQ(dxinsert(d.f(), e), 1);
  auto data = d.data_bytes();
  (void)derror();
  EXPECT_EQ(dinsert(planted.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kIndexInconsistent);
  EXPECT_STREQ(derrmsg(), ("file " + d.path() + ", index #2 is inconsistent").c_str());
  EXPECT_EQ(d.data_bytes(), data);  // the record was not written
  // Indexes 0 and 1 hold no entry for record 2; only the planted one is amiss.
  auto problems = d.check();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "index #2: entry for record 2 matches no active record");
}

TEST(Records, HashOfTheMostNegativeValueStillNamesASlot) {
  uint8_t key[32] = {1};  // 1 doubled 31 times: 2^31
  EXPECT_EQ(dhash(0, key, 32), 2147483648LL);
  // A hashed file of 10 slots keyed on those 32 bytes: the record goes to
  // its home slot, 2^31 mod 10 + 1 = 9, and is found there by its key.
  Shape s;
  s.method = kHashed;
  s.slots = 10;
  s.fields = {{"key", kTypeChar, 32}, {"name", kTypeChar, 4}};
  s.indexes = {{1}};
  DataFile d(s);
  auto b = d.buffer();
  std::memcpy(b.data() + d.offset_of(1), key, sizeof key);
  rectest::put_text(b, d.offset_of(2), "min", 4);
  EXPECT_EQ(dinsert(b.data(), d.f()), 9);
  auto k = d.buffer();
  std::memcpy(k.data() + d.offset_of(1), key, sizeof key);
  EXPECT_EQ(dfindk(k.data(), d.f()), 9);
  EXPECT_EQ(k, b);
  auto stored = d.stored(9);
  ASSERT_EQ(stored.size(), d.f()->record_length);
  EXPECT_EQ(stored[0], 'a');
}

TEST(Records, DhashOfAB) {
  const uint8_t ab[] = {'A', 'B'};
  EXPECT_EQ(dhash(0, ab, 2), 196);
  const uint8_t hi[] = {0xC1, 0xC2};  // top bits are cleared
  EXPECT_EQ(dhash(0, hi, 2), 196);
  EXPECT_EQ(dhash(2, ab, 2), (0x41 << 5) ^ 0x42);
  EXPECT_EQ(dhash(1, ab, 2), 0);
}

}  // namespace

// The index check names what an index lacks and what it holds beyond the
// records: an entry taken away, one planted with a wrong key or for a
// record that does not exist, and an entry met twice (one entry, as ever).
TEST(Records, CheckNamesMissingAndStrayEntries) {
  // Puts record r's entry of index 1 into the record buffer's place, with
  // the given name when one is given, and the record number as given.
  auto entry_of = [](DataFile& d, int32_t r, const char* name, int32_t recno, uint8_t* e) {
    EXPECT_EQ(dread(d.f(), r), 1);
    if (name != nullptr) {
      auto b = person(d, r, name);
      std::memcpy(d.f()->record_buffer.data() + d.f()->data_offset, b.data(), b.size());
    }
    return dix(d.f(), 1, recno, e);
  };
  struct Case {
    const char* what;
    std::function<void(DataFile&)> harm;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"sound", [](DataFile&) {}, {}},
      {"taken away",
       [&](DataFile& d) {
         uint8_t e[512];
         ASSERT_GT(entry_of(d, 2, nullptr, 2, e), 0);
         ASSERT_EQ(dxdelete(d.f(), e), 1);
       },
       {"index #1: active record 2 has no entry"}},
      {"wrong key",
       [&](DataFile& d) {
         uint8_t e[512];
         ASSERT_GT(entry_of(d, 2, "Zed", 2, e), 0);
         ASSERT_EQ(dxinsert(d.f(), e), 1);
       },
       {"index #1: entry for record 2 matches no active record"}},
      {"moved",
       [&](DataFile& d) {
         uint8_t e[512];
         ASSERT_GT(entry_of(d, 3, nullptr, 3, e), 0);
         ASSERT_EQ(dxdelete(d.f(), e), 1);
         ASSERT_GT(entry_of(d, 3, "Amy", 3, e), 0);
         ASSERT_EQ(dxinsert(d.f(), e), 1);
       },
       {"index #1: active record 3 has no entry", "index #1: entry for record 3 matches no active record"}},
      {"no such record",
       [&](DataFile& d) {
         uint8_t e[512];
         ASSERT_GT(entry_of(d, 1, nullptr, 9, e), 0);
         ASSERT_EQ(dxinsert(d.f(), e), 1);
       },
       {"index #1: entry for record 9 matches no active record"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFile d(people(kIndexed, 0, {{1}, {2}}));
    ASSERT_EQ(dinsert(person(d, 1, "Ann").data(), d.f()), 1);
    ASSERT_EQ(dinsert(person(d, 2, "Bob").data(), d.f()), 2);
    ASSERT_EQ(dinsert(person(d, 3, "Cid").data(), d.f()), 3);
    c.harm(d);
    EXPECT_EQ(d.check(), c.problems);
  }
}

// Repeated primary keys are found the same however many passes the table's
// cap makes: each record that repeats a key with the first record with it,
// in record order, the first `kept' of them kept and all counted.
TEST(Records, RepeatedKeysAlikeInOneOrManyPasses) {
  DataFile d(people(kIndexed, 0, {{1}}));
  const int32_t ids[] = {5, 7, 5, 9, 7, 5, 1, 9};
  for (int32_t id : ids) ASSERT_GT(dinsert(person(d, id, "k").data(), d.f()), 0);
  const std::vector<std::pair<int32_t, int32_t>> all = {{3, 1}, {5, 2}, {6, 1}, {8, 4}};
  struct Case {
    int64_t keys_a_pass;
    size_t kept;
    int passes;
  };
  for (const Case& c : std::vector<Case>{{1 << 21, 10, 1}, {3, 10, 3}, {2, 10, 4}, {1, 10, 8}, {1, 2, 8}, {3, 0, 3}}) {
    SCOPED_TRACE(c.keys_a_pass);
    zdb::RepeatedKeys repeats(d.f(), 8, c.kept, c.keys_a_pass);
    ASSERT_EQ(repeats.passes(), c.passes);
    for (int pass = 0; pass < repeats.passes(); ++pass) {
      repeats.start(pass);
      for (int32_t r = 1; r <= 8; ++r) {
        ASSERT_EQ(dread(d.f(), r), 1);
        repeats.see(r, zdb::primary_key_bytes(d.f()));
      }
    }
    EXPECT_EQ(repeats.count, 4);
    const std::vector<std::pair<int32_t, int32_t>> want(all.begin(), all.begin() + std::min(c.kept, all.size()));
    EXPECT_EQ(repeats.kept_in_order(), want);
  }
}
