// Model-based test: a long random sequence of inserts, updates and deletes
// (duplicate keys included, keys of every field type) against each access
// method, checked step by step against an in-memory model, then walked in
// every index order and checked structurally. The seed is printed on
// failure; RECORDS_MODEL_STEPS (compile definition or environment) sets the
// number of steps.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "recfixture.h"

#ifndef RECORDS_MODEL_STEPS
#define RECORDS_MODEL_STEPS 100000
#endif

namespace {

using rectest::DataFile;
using rectest::Shape;
using Bytes = std::vector<uint8_t>;

int steps() {
  const char* e = std::getenv("RECORDS_MODEL_STEPS");
  if (e != nullptr && std::atoi(e) > 0) return std::atoi(e);
  return RECORDS_MODEL_STEPS;
}

// Fields: 1 id long (primary key), 2 name char 12, 3 qty integer,
// 4 price money, 5 day date, 6 ok boolean, 7 tag string 8, 8 at time,
// 9 ratio real.
Shape shape(uint16_t method, uint16_t flags) {
  Shape s;
  s.method = method;
  s.flags = flags;
  s.fields = {{"id", kTypeLong, 4},    {"name", kTypeChar, 12}, {"qty", kTypeInteger, 2},
              {"price", kTypeMoney, 8}, {"day", kTypeDate, 4},   {"ok", kTypeBoolean, 1},
              {"tag", kTypeString, 8},  {"at", kTypeTime, 4},    {"ratio", kTypeReal, 8}};
  s.indexes = {{1}, {2}, {3, 5}, {4}, {7, 6}, {8}, {9}};
  if (method == kHashed) s.slots = 3001;
  return s;
}

struct Gen {
  std::mt19937 rng;
  DataFile* d;
  int pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
  // A record; ids from a small range so that primary keys repeat too.
  Bytes record(int32_t id) {
    Bytes b = d->buffer();
    rectest::put_long(b, d->offset_of(1), id);
    char t[16];
    std::snprintf(t, sizeof t, "N%03d", pick(300));
    rectest::put_text(b, d->offset_of(2), t, 12);
    rectest::put_int(b, d->offset_of(3), static_cast<int16_t>(pick(200) - 100));
    double price = (pick(400) - 200) / 4.0;
    std::memcpy(b.data() + d->offset_of(4), &price, 8);
    rectest::put_long(b, d->offset_of(5), 60000 + pick(50));
    b[d->offset_of(6)] = static_cast<uint8_t>(pick(2));
    std::snprintf(t, sizeof t, "t%02d", pick(60));
    rectest::put_text(b, d->offset_of(7), t, 8, '\0');
    rectest::put_long(b, d->offset_of(8), pick(86400) + 1);
    double ratio = pick(1000) / 7.0 - 50;
    std::memcpy(b.data() + d->offset_of(9), &ratio, 8);
    return b;
  }
};

struct Case {
  uint16_t method;
  uint16_t flags;
};

class Model : public ::testing::TestWithParam<Case> {};

// Key bytes of index i taken from a caller's buffer (no field list).
Bytes key_of(DataFile& d, int i, const Bytes& b) {
  Bytes k;
  for (const KeyPart& p : d.f()->key_lists[i])
    k.insert(k.end(), b.begin() + p.offset, b.begin() + p.offset + p.length);
  return k;
}

TEST_P(Model, RandomChangesMatchTheModel) {
  const Case c = GetParam();
  const uint32_t seed = 1000 + c.method * 10 + c.flags;
  SCOPED_TRACE("seed " + std::to_string(seed));
  DataFile d(shape(c.method, c.flags));
  Gen g{std::mt19937(seed), &d};
  std::map<int32_t, Bytes> model;  // record number -> data part
  std::vector<int32_t> live;       // record numbers, for picking
  const int n = steps();
  const int cap = c.method == kHashed ? 1200 : 2500;
  for (int step = 0; step < n; ++step) {
    int what = g.pick(100);
    if (model.empty() || (what < 45 && static_cast<int>(model.size()) < cap)) {
      Bytes r = g.record(g.pick(800));
      int32_t got = dinsert(r.data(), d.f());
      if (got < 0 && c.method == kHashed && derror() == derr::kFileFull) continue;
      ASSERT_GT(got, 0) << "step " << step << ": " << derrmsg();
      ASSERT_EQ(model.count(got), 0u) << "step " << step << " reused live record " << got;
      model[got] = r;
      live.push_back(got);
    } else {
      size_t at = static_cast<size_t>(g.pick(static_cast<int>(live.size())));
      int32_t rn = live[at];
      Bytes b = d.buffer();
      ASSERT_EQ(dget(b.data(), rn, d.f()), rn) << "step " << step;
      ASSERT_EQ(b, model[rn]) << "step " << step << " record " << rn;
      if (what < 75) {
        Bytes r = g.record(0);
        std::memcpy(r.data() + d.offset_of(1), b.data() + d.offset_of(1), 4);  // same primary key
        ASSERT_EQ(dupdate(r.data(), d.f()), rn) << "step " << step << ": " << derrmsg();
        model[rn] = r;
      } else {
        ASSERT_GT(ddelete(d.f()), 0) << "step " << step << ": " << derrmsg();
        model.erase(rn);
        live[at] = live.back();
        live.pop_back();
      }
    }
    if (step % 2500 == 0 && !model.empty()) {
      // An equal-key find on the primary key and on a secondary index.
      const Bytes& r = model[live[static_cast<size_t>(g.pick(static_cast<int>(live.size())))]];
      for (int i : {0, 1, 4}) {
        if (i == 0 ? false : (dseti(i, d.f()) < 0)) FAIL() << derrmsg();
        Bytes want = key_of(d, i, r);
        size_t expect = 0;
        for (const auto& [num, rec] : model) expect += key_of(d, i, rec) == want;
        Bytes b = r;
        size_t found = 0;
        for (int32_t x = i == 0 ? dfindk(b.data(), d.f()) : dfindm(b.data(), d.f()); x > 0;
             x = i == 0 ? dfindnk(b.data(), d.f()) : dfindnm(b.data(), d.f())) {
          ASSERT_EQ(key_of(d, i, b), want) << "step " << step << " index " << i;
          ASSERT_EQ(b, model[x]) << "step " << step;
          ++found;
        }
        // A hashed file's primary key search stops at its probe limit or
        // the first unused slot; every record with the key is still found.
        EXPECT_EQ(found, expect) << "step " << step << " index " << i;
      }
    }
  }
  // Record-number order gives exactly the model.
  std::map<int32_t, Bytes> seen;
  Bytes b = d.buffer();
  for (int32_t r = dfind(b.data(), d.f()); r > 0; r = dfindn(b.data(), d.f())) seen[r] = b;
  EXPECT_EQ(seen, model);
  // Every index order gives the model sorted by that index's entries.
  int list[127];
  int ni = dixlist(d.f(), list);
  for (int k = 0; k < ni; ++k) {
    int i = list[k];
    ASSERT_GT(dseti(i, d.f()), 0);
    std::vector<std::pair<Bytes, int32_t>> want;
    for (const auto& [num, rec] : model) want.emplace_back(key_of(d, i, rec), num);
    std::vector<int32_t> got;
    for (int32_t r = dfindfi(b.data(), d.f()); r > 0; r = dfindni(b.data(), d.f())) got.push_back(r);
    ASSERT_EQ(got.size(), want.size()) << "index " << i;
    // Neighbours in index order compare in order through dxkeycmp.
    for (size_t j = 1; j < got.size(); ++j) {
      uint8_t ea[512], eb[512];
      Bytes ra(d.f()->record_length), rb(d.f()->record_length);
      std::memcpy(d.f()->record_buffer.data() + d.f()->data_offset, model[got[j - 1]].data(), d.data_size());
      dix(d.f(), i, got[j - 1], ea);
      std::memcpy(d.f()->record_buffer.data() + d.f()->data_offset, model[got[j]].data(), d.data_size());
      dix(d.f(), i, got[j], eb);
      ASSERT_LT(dxkeycmp(d.f(), ea, eb, 1), 0) << "index " << i << " at " << j;
    }
  }
  auto problems = d.check();
  EXPECT_TRUE(problems.empty()) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Methods, Model,
                         ::testing::Values(Case{kSequential, 0}, Case{kSequential, kFlagReuse},
                                           Case{kHashed, 0}, Case{kHashed, kFlagReuse},
                                           Case{kIndexed, 0}, Case{kIndexed, kFlagReuse}),
                         [](const auto& i) {
                           const Case& c = i.param;
                           std::string s = c.method == kSequential ? "sequential" : c.method == kHashed ? "hashed" : "indexed";
                           if (c.flags) s += "_reuse";
                           return s;
                         });

}  // namespace
