// Tests of the finds: record-number order, equal keys on the primary key
// and on a chosen index, index order, and the cancelled sequence.
#include <map>
#include <random>
#include <string>

#include "dx/dx.h"

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

Shape stock(uint16_t method) {
  Shape s;
  s.method = method;
  s.fields = {{"code", kTypeChar, 6}, {"qty", kTypeInteger, 2}, {"name", kTypeString, 10}};
  s.indexes = {{1}, {2}, {3, 2}};
  if (method == kHashed) s.slots = 211;
  return s;
}

std::vector<uint8_t> item(DataFile& d, const char* code, int16_t qty, const char* name) {
  auto b = d.buffer();
  rectest::put_text(b, d.offset_of(1), code, 6);
  rectest::put_int(b, d.offset_of(2), qty);
  rectest::put_text(b, d.offset_of(3), name, 10, '\0');
  return b;
}

class Finds : public ::testing::TestWithParam<uint16_t> {};

TEST_P(Finds, RecordNumberOrderSkipsDeletedAndEndsWith1011Then1033) {
  DataFile d(stock(GetParam()));
  for (int i = 0; i < 3; ++i) ASSERT_GT(dinsert(item(d, ("C" + std::to_string(i)).c_str(), 1, "n").data(), d.f()), 0);
  auto b = d.buffer();
  std::vector<int32_t> order;
  for (int32_t r = dfind(b.data(), d.f()); r > 0; r = dfindn(b.data(), d.f())) order.push_back(r);
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(derror(), derr::kEof);
  EXPECT_EQ(dfindn(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kSequenceCancelled);
  // Delete the first two found: dfind then gives the third, no error pending.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(dget(b.data(), order[k], d.f()), order[k]);
    ASSERT_GT(ddelete(d.f()), 0);
  }
  (void)derror();
  EXPECT_EQ(dfind(b.data(), d.f()), order[2]);
  EXPECT_EQ(derror(), 0);
}

TEST_P(Finds, EqualKeysOnPrimaryAndChosenIndex) {
  DataFile d(stock(GetParam()));
  ASSERT_GT(dinsert(item(d, "A1", 5, "bolt").data(), d.f()), 0);
  int32_t r2 = dinsert(item(d, "B2", 7, "nut").data(), d.f());
  int32_t r3 = dinsert(item(d, "C3", 7, "nut").data(), d.f());
  ASSERT_GT(r3, 0);
  auto b = item(d, "B2", 0, "");
  EXPECT_EQ(dfindk(b.data(), d.f()), r2);
  EXPECT_EQ(dx::get16(b.data() + d.offset_of(2)), 7);
  auto miss = item(d, "ZZ", 0, "");
  EXPECT_EQ(dfindk(miss.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kNotFound);
  ASSERT_EQ(dseti(1, d.f()), 6);
  auto q = item(d, "", 7, "");
  int32_t first = dfindm(q.data(), d.f());
  int32_t second = dfindnm(q.data(), d.f());
  EXPECT_EQ(std::min(first, second), std::min(r2, r3));  // ties in record-number order
  EXPECT_EQ(std::max(first, second), std::max(r2, r3));
  EXPECT_EQ(dfindnm(q.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kNotFound);
  // Index 2: name then qty.
  ASSERT_EQ(dseti(2, d.f()), 16);
  auto n = item(d, "", 5, "bolt");
  EXPECT_GT(dfindm(n.data(), d.f()), 0);
}

TEST_P(Finds, IndexOrderFromAKeyAndFromTheStart) {
  DataFile d(stock(GetParam()));
  const int16_t qty[] = {30, -30000, 30000, 5, 5};
  std::vector<int32_t> rec;
  for (int i = 0; i < 5; ++i) rec.push_back(dinsert(item(d, ("K" + std::to_string(i)).c_str(), qty[i], "x").data(), d.f()));
  ASSERT_EQ(dseti(1, d.f()), 6);
  auto b = d.buffer();
  std::vector<int16_t> seen;
  for (int32_t r = dfindfi(b.data(), d.f()); r > 0; r = dfindni(b.data(), d.f()))
    seen.push_back(dx::get16(b.data() + d.offset_of(2)));
  EXPECT_EQ(seen, (std::vector<int16_t>{-30000, 5, 5, 30, 30000}));
  EXPECT_EQ(derror(), derr::kNotFound);
  auto k = item(d, "", 6, "");
  EXPECT_EQ(dfindi(k.data(), d.f()), rec[0]);  // first key not less than 6 is 30
  EXPECT_EQ(dfindni(k.data(), d.f()), rec[2]);
  auto big = item(d, "", 30001, "");
  EXPECT_EQ(dfindi(big.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kNotFound);
}

TEST_P(Finds, IndexOrderContinuesWhileRecordsAreInserted) {
  DataFile d(stock(GetParam()));
  int code = 0;
  auto next_code = [&] { return "c" + std::to_string(code++); };
  for (int i = 0; i < 40; ++i) ASSERT_GT(dinsert(item(d, next_code().c_str(), static_cast<int16_t>(i * 10), "x").data(), d.f()), 0);
  ASSERT_EQ(dseti(1, d.f()), 6);
  auto b = d.buffer();
  std::vector<int16_t> seen;
  int extra = 0;
  for (int32_t r = dfindfi(b.data(), d.f()); r > 0; r = dfindni(b.data(), d.f())) {
    int16_t v = dx::get16(b.data() + d.offset_of(2));
    seen.push_back(v);
    if (v % 10 == 0 && v < 390) {  // insert behind and ahead of the cursor
      ASSERT_GT(dinsert(item(d, next_code().c_str(), static_cast<int16_t>(v + 5), "x").data(), d.f()), 0) << derrmsg();
      ASSERT_GT(dinsert(item(d, next_code().c_str(), static_cast<int16_t>(-1 - extra++), "x").data(), d.f()), 0);
    }
  }
  // Every original and every inserted-ahead key, in order, exactly once.
  std::vector<int16_t> want;
  for (int i = 0; i < 40; ++i) {
    want.push_back(static_cast<int16_t>(i * 10));
    if (i < 39) want.push_back(static_cast<int16_t>(i * 10 + 5));
  }
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(d.check().empty());
}

// Deleting each record as it is read (and another one further on) while
// walking in index order: the walk goes on after the entry last returned.
TEST_P(Finds, IndexOrderContinuesWhileRecordsAreDeleted) {
  DataFile d(stock(GetParam()));
  std::map<int16_t, int32_t> by_qty;
  for (int i = 0; i < 120; ++i) {
    int16_t q = static_cast<int16_t>((i * 37) % 120);
    int32_t r = dinsert(item(d, ("d" + std::to_string(i)).c_str(), q, "x").data(), d.f());
    ASSERT_GT(r, 0);
    by_qty[q] = r;
  }
  ASSERT_EQ(dseti(1, d.f()), 6);
  auto b = d.buffer();
  std::vector<int16_t> seen;
  for (int32_t r = dfindfi(b.data(), d.f()); r > 0; r = dfindni(b.data(), d.f())) {
    int16_t v = dx::get16(b.data() + d.offset_of(2));
    seen.push_back(v);
    ASSERT_GT(ddelete(d.f()), 0);
    if (v % 10 == 0 && v + 5 < 120) {  // one further on goes too
      ASSERT_EQ(dget(b.data(), by_qty[static_cast<int16_t>(v + 5)], d.f()), by_qty[static_cast<int16_t>(v + 5)]);
      ASSERT_GT(ddelete(d.f()), 0);
    }
  }
  std::vector<int16_t> want;
  for (int16_t v = 0; v < 120; ++v)
    if (!(v % 10 == 5)) want.push_back(v);
  EXPECT_EQ(seen, want);
  EXPECT_EQ(derror(), derr::kNotFound);
  EXPECT_TRUE(d.check().empty());
}

TEST_P(Finds, FirstInEmptyIndexIs1011) {
  DataFile d(stock(GetParam()));
  ASSERT_EQ(dseti(2, d.f()), 16);
  auto b = d.buffer();
  EXPECT_EQ(dfindfi(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kEof);
  EXPECT_EQ(dfindni(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kSequenceCancelled);
}

INSTANTIATE_TEST_SUITE_P(Methods, Finds, ::testing::Values(kSequential, kHashed, kIndexed),
                         [](const auto& i) {
                           return std::string(i.param == kSequential ? "sequential"
                                              : i.param == kHashed ? "hashed" : "indexed");
                         });

// The step that also gives the record a few entries on (for read-ahead)
// against the step and the peek after it: the same records and the same
// hints, across leaves, with records inserted and deleted during the walk
// so that the cursor's block changes under it, on an index of two parts.
TEST(FindsIndexed, StepWithItsLookAheadGivesWhatTheStepAndThePeekGive) {
  Shape s = stock(kIndexed);
  s.indexes.push_back({1, 2});
  DataFile apart(s), together(s);
  std::mt19937 rnd(23);
  for (int i = 0; i < 3000; ++i) {
    const std::string code = "c" + std::to_string(rnd() % 7);
    const auto qty = static_cast<int16_t>(rnd() % 20000 - 10000);
    const std::string name = "n" + std::to_string(i);
    ASSERT_GT(dinsert(item(apart, code.c_str(), qty, name.c_str()).data(), apart.f()), 0);
    ASSERT_GT(dinsert(item(together, code.c_str(), qty, name.c_str()).data(), together.f()), 0);
  }
  const int index = static_cast<int>(s.indexes.size()) - 1;
  for (int ahead : {1, 4, 9, 40}) {  // 40: beyond any leaf of this index
    ASSERT_GT(dseti(index, apart.f()), 0);
    ASSERT_GT(dseti(index, together.f()), 0);
    auto ba = apart.buffer(), bt = together.buffer();
    int32_t ra = dfindfi(ba.data(), apart.f());
    ASSERT_EQ(dfindfi(bt.data(), together.f()), ra);
    int steps = 0, hints = 0;
    while (ra > 0) {
      ra = dxnext(apart.f());
      const int32_t pa = ra > 0 ? dxpeek(apart.f(), ahead) : -1;
      int32_t pt = -7;
      const int32_t rt = dxnext(together.f(), ahead, &pt);
      ASSERT_EQ(rt, ra) << "step " << steps;
      ASSERT_EQ(pt, pa) << "step " << steps;
      hints += pa > 0;
      if (++steps % 97 == 0 && ra > 0) {
        const std::string name = "x" + std::to_string(steps);
        for (DataFile* d : {&apart, &together}) {
          ASSERT_GT(dinsert(item(*d, "c3", static_cast<int16_t>(steps), name.c_str()).data(), d->f()), 0);
          auto b = d->buffer();
          ASSERT_EQ(dget(b.data(), ra, d->f()), ra);
          ASSERT_GT(ddelete(d->f()), 0);
          ASSERT_GT(dseti(index, d->f()), 0);
        }
      }
    }
    EXPECT_GT(steps, 3000);
    if (ahead < 40) {
      EXPECT_GT(hints, 1000) << "ahead " << ahead;
    }
    if (ahead == 40) {
      EXPECT_EQ(hints, 0);
    }
  }
  EXPECT_TRUE(apart.check().empty());
}

// The next find in index order reads its record as dget reads it after the
// step: the same records, buffers, errors, current record and flag, to
// the end of the index.
TEST(FindsIndexed, NextInIndexOrderReadsWhatTheStepAndDgetRead) {
  Shape s = stock(kIndexed);
  s.indexes.push_back({1, 2});
  DataFile by_find(s), by_get(s);
  std::mt19937 rnd(29);
  for (int i = 0; i < 500; ++i) {
    const std::string code = "c" + std::to_string(rnd() % 5);
    const auto qty = static_cast<int16_t>(rnd() % 2000);
    const std::string name = "n" + std::to_string(i);
    ASSERT_GT(dinsert(item(by_find, code.c_str(), qty, name.c_str()).data(), by_find.f()), 0);
    ASSERT_GT(dinsert(item(by_get, code.c_str(), qty, name.c_str()).data(), by_get.f()), 0);
  }
  const int index = static_cast<int>(s.indexes.size()) - 1;
  ASSERT_GT(dseti(index, by_find.f()), 0);
  ASSERT_GT(dseti(index, by_get.f()), 0);
  auto bf = by_find.buffer(), bg = by_get.buffer();
  int32_t rf = dfindfi(bf.data(), by_find.f());
  ASSERT_EQ(dfindfi(bg.data(), by_get.f()), rf);
  int steps = 0;
  while (rf > 0) {
    rf = dfindni(bf.data(), by_find.f());
    const int ef = derror();
    int32_t rg = dxnext(by_get.f());
    if (rg > 0) rg = dget(bg.data(), rg, by_get.f());
    const int eg = derror();
    ASSERT_EQ(rf, rg) << "step " << steps;
    if (rf > 0) {
      ASSERT_EQ(ef, eg) << "step " << steps;
      ASSERT_EQ(bf, bg) << "step " << steps;
      ASSERT_EQ(by_find.f()->current_record, by_get.f()->current_record);
      ASSERT_EQ(by_find.f()->current_flag, by_get.f()->current_flag);
    }
    ++steps;
  }
  EXPECT_EQ(steps, 500);
}

TEST(FindsIndexed, DfindkMakesIndexZeroCurrent) {
  DataFile d(stock(kIndexed));
  ASSERT_GT(dinsert(item(d, "B", 2, "x").data(), d.f()), 0);
  ASSERT_GT(dinsert(item(d, "A", 1, "y").data(), d.f()), 0);
  ASSERT_GT(dinsert(item(d, "C", 0, "z").data(), d.f()), 0);
  ASSERT_EQ(dseti(2, d.f()), 16);
  auto b = item(d, "A", 0, "");
  EXPECT_EQ(dfindk(b.data(), d.f()), 2);
  EXPECT_EQ(d.f()->current_index, 0);
  EXPECT_EQ(dfindni(b.data(), d.f()), 1);  // walks index 0: A, then B
  EXPECT_EQ(dfindni(b.data(), d.f()), 3);
}

// Two char keys that the index holds as equal (blanks and zero bytes alike)
// but whose bytes differ: the equal-key find compares the record's bytes.
// On a secondary index of a sequential or hashed file it walks on in index
// order to the record whose bytes match; in an indexed file the first
// mismatch ends the search.
TEST(FindsChosenIndex, CandidatesAreComparedByteForByte) {
  for (uint16_t method : {kSequential, kHashed, kIndexed}) {
    Shape s;
    s.method = method;
    s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 6}};
    s.indexes = {{1}, {2}};
    if (method == kHashed) s.slots = 11;
    DataFile d(s);
    auto rec = [&](int32_t id, bool blanks) {
      auto b = d.buffer();
      rectest::put_long(b, d.offset_of(1), id);
      rectest::put_text(b, d.offset_of(2), "SMI", 6, blanks ? ' ' : '\0');
      return b;
    };
    int32_t r1 = dinsert(rec(1, false).data(), d.f());
    int32_t r2 = dinsert(rec(2, true).data(), d.f());
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    ASSERT_EQ(dseti(1, d.f()), 10);
    auto want = rec(0, true);
    if (method == kIndexed) {
      EXPECT_EQ(dfindm(want.data(), d.f()), -1);
      EXPECT_EQ(derror(), derr::kNotFound);
    } else {
      EXPECT_EQ(dfindm(want.data(), d.f()), r2) << method;
      EXPECT_EQ(dfindnm(want.data(), d.f()), -1) << method;
      EXPECT_EQ(derror(), derr::kNotFound);
    }
    // In index order both are there, the lower record number first.
    auto b = d.buffer();
    EXPECT_EQ(dfindi(want.data(), d.f()), std::min(r1, r2));
    EXPECT_EQ(dfindni(b.data(), d.f()), std::max(r1, r2));
  }
}

TEST(FindsNoKey, EqualKeyFindsFindNothing) {
  Shape s;
  s.fields = {{"x", kTypeChar, 4}};
  DataFile d(s);
  auto b = d.buffer();
  ASSERT_EQ(dinsert(b.data(), d.f()), 1);
  EXPECT_EQ(dfindk(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kNotFound);
}

TEST(FindsErrors, ChecksOfTheFile) {
  DataFile d(stock(kSequential));
  auto b = d.buffer();
  ASSERT_GT(dinsert(item(d, "A", 1, "x").data(), d.f()), 0);
  d.reopen("r");
  EXPECT_EQ(dinsert(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kNotForWriting);
  EXPECT_EQ(dfindni(b.data(), d.f()), -1);  // the failed check cancelled the sequence
  EXPECT_EQ(derror(), derr::kSequenceCancelled);
}

// A damaged dictionary may claim far more slots than the data file holds:
// record-number order ends at the end of the data file instead of trying
// every claimed slot (2^31 of them here would take minutes).
TEST(FindsHashed, RecordNumberOrderEndsAtTheEndOfTheDataFile) {
  Shape s = stock(kHashed);
  s.slots = INT32_MAX;
  DataFile d(s);
  auto b = d.buffer();
  int32_t r = dinsert(item(d, "A1", 5, "bolt").data(), d.f());
  ASSERT_GT(r, 0);
  EXPECT_EQ(dfind(b.data(), d.f()), r);
  EXPECT_EQ(dfindn(b.data(), d.f()), -1);
  EXPECT_EQ(derror(), derr::kEof);
}

}  // namespace
