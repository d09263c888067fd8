// Tests of the equal-key finds over trees of several levels: every key
// found while records are inserted (splitting nodes) and deleted, keys at
// the first and last position of a node, equal keys spread over several
// leaves, and the index order going on after a lookup whose leaf is split.
#include <algorithm>
#include <random>
#include <map>
#include <set>

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

// An indexed file: a long primary key, a 20-byte char index (18 entries a
// node) and a 2-byte integer index; 600 records make each tree three levels.
Shape customers() {
  Shape s = rectest::id_name_group();
  s.fields.push_back({"note", kTypeChar, 9});
  return s;
}

std::vector<uint8_t> customer(DataFile& d, int32_t id, int16_t group) {
  auto b = rectest::id_name_group_record(d, id, group);
  rectest::put_text(b, d.offset_of(4), ("r" + std::to_string(id)).c_str(), 9);
  return b;
}

// Looks every id up by its primary key and by its name: present ones give
// their own record, absent ones 1009 and the current record -1.
void expect_lookups(DataFile& d, const std::map<int32_t, int32_t>& rec_of, int32_t max_id, const char* when) {
  for (int32_t id = 0; id <= max_id + 1; ++id) {
    const auto it = rec_of.find(id);
    const int32_t want = it == rec_of.end() ? -1 : it->second;
    auto b = d.buffer();
    rectest::put_long(b, d.offset_of(1), id);
    ASSERT_EQ(dfindk(b.data(), d.f()), want) << when << ": id " << id;
    if (want < 0) {
      ASSERT_EQ(derror(), derr::kNotFound) << when;
      ASSERT_EQ(d.f()->current_record, -1);
      continue;
    }
    ASSERT_EQ(b, customer(d, id, static_cast<int16_t>(id % 5))) << when << ": id " << id;
    ASSERT_EQ(dseti(1, d.f()), 24);
    auto n = d.buffer();
    rectest::put_text(n, d.offset_of(2), rectest::name_of(id).c_str(), 20);
    ASSERT_EQ(dfindm(n.data(), d.f()), want) << when << ": name of " << id;
    ASSERT_EQ(dfindnm(n.data(), d.f()), -1) << when;
    ASSERT_EQ(derror(), derr::kNotFound);
  }
}

TEST(Lookups, EveryKeyIsFoundWhileTheTreesGrowAndShrink) {
  DataFile d(customers());
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 600; ++id) ids.push_back(id * 2);  // odd ids lie between
  std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
  std::map<int32_t, int32_t> rec_of;
  for (size_t i = 0; i < ids.size(); ++i) {
    const int32_t r = dinsert(customer(d, ids[i], static_cast<int16_t>(ids[i] % 5)).data(), d.f());
    ASSERT_GT(r, 0) << derrmsg();
    rec_of[ids[i]] = r;
    if (i % 150 == 149) expect_lookups(d, rec_of, 1200, "inserting");
  }
  std::shuffle(ids.begin(), ids.end(), std::mt19937(4));
  for (size_t i = 0; i < ids.size(); i += 2) {
    auto b = d.buffer();
    rectest::put_long(b, d.offset_of(1), ids[i]);
    ASSERT_EQ(dfindk(b.data(), d.f()), rec_of[ids[i]]);
    ASSERT_GT(ddelete(d.f()), 0) << derrmsg();
    rec_of.erase(ids[i]);
    if (i % 200 == 198) expect_lookups(d, rec_of, 1200, "deleting");
  }
  expect_lookups(d, rec_of, 1200, "after");
  EXPECT_TRUE(d.check().empty());
}

// Every entry of the first and last position of each node is looked up,
// and the keys just below and above it: the search answers at the node's
// edges as in its middle.
TEST(Lookups, KeysAtTheEdgesOfNodes) {
  DataFile d(customers());
  std::map<int32_t, int32_t> rec_of;
  for (int32_t id = 10; id <= 4000; id += 10) rec_of[id] = dinsert(customer(d, id, 1).data(), d.f());
  ASSERT_EQ(dseti(0, d.f()), 8);
  // Walk index 0, noting the ids at each change of the cursor's block.
  std::set<int32_t> edges;
  auto b = d.buffer();
  int32_t block = 0, last = 0;
  for (int32_t r = dfindfi(b.data(), d.f()); r > 0; r = dfindni(b.data(), d.f())) {
    int32_t id;
    std::memcpy(&id, b.data() + d.offset_of(1), 4);
    if (d.f()->cursor_block != block) {
      edges.insert(id);
      if (last != 0) edges.insert(last);
      block = d.f()->cursor_block;
    }
    last = id;
  }
  edges.insert(last);
  ASSERT_GT(edges.size(), 10u);
  for (int32_t id : edges)
    for (int32_t probe : {id - 1, id, id + 1}) {
      auto k = d.buffer();
      rectest::put_long(k, d.offset_of(1), probe);
      const auto it = rec_of.find(probe);
      EXPECT_EQ(dfindk(k.data(), d.f()), it == rec_of.end() ? -1 : it->second) << probe;
    }
}

// Equal keys of the group index spread over many leaves: dfindm and
// dfindnm give every record of the group, in record-number order, before
// and after records of the group are deleted and added.
TEST(Lookups, EqualKeysAcrossLeaves) {
  DataFile d(customers());
  std::map<int16_t, std::vector<int32_t>> group;
  for (int32_t id = 1; id <= 500; ++id) {
    const int16_t g = static_cast<int16_t>(id % 3);
    group[g].push_back(dinsert(customer(d, id, g).data(), d.f()));
  }
  auto walk = [&](int16_t g) {
    std::vector<int32_t> got;
    EXPECT_EQ(dseti(2, d.f()), 6);
    auto k = d.buffer();
    rectest::put_int(k, d.offset_of(3), g);
    for (int32_t r = dfindm(k.data(), d.f()); r > 0; r = dfindnm(k.data(), d.f())) got.push_back(r);
    EXPECT_EQ(derror(), derr::kNotFound);
    return got;
  };
  for (int16_t g = 0; g < 3; ++g) EXPECT_EQ(walk(g), group[g]) << g;
  // Delete every other record of group 1; add new ones.
  std::vector<int32_t> kept;
  for (size_t i = 0; i < group[1].size(); ++i) {
    if (i % 2 == 0) {
      kept.push_back(group[1][i]);
      continue;
    }
    auto b = d.buffer();
    ASSERT_EQ(dget(b.data(), group[1][i], d.f()), group[1][i]);
    ASSERT_GT(ddelete(d.f()), 0);
  }
  for (int32_t id = 501; id <= 560; ++id) {
    const int32_t r = dinsert(customer(d, id, 1).data(), d.f());
    ASSERT_GT(r, 0);
    kept.push_back(r);
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(walk(1), kept);
  EXPECT_EQ(walk(7), std::vector<int32_t>{});
  EXPECT_TRUE(d.check().empty());
}

// A lookup leaves the cursor at the entry it found; records inserted after
// it split that leaf, deleted ones merge it with a neighbour, and the index
// order goes on with the entry after the one found.
TEST(Lookups, IndexOrderGoesOnAfterALookupWhoseLeafChanges) {
  DataFile d(customers());
  std::map<int32_t, int32_t> rec_of;
  for (int32_t id = 100; id < 400; id += 2) rec_of[id] = dinsert(customer(d, id, 0).data(), d.f());
  auto next_ids = [&](int n) {
    std::vector<int32_t> got;
    auto b = d.buffer();
    for (int i = 0; i < n; ++i) {
      if (dfindni(b.data(), d.f()) <= 0) break;
      int32_t id;
      std::memcpy(&id, b.data() + d.offset_of(1), 4);
      got.push_back(id);
    }
    return got;
  };
  auto find = [&](int32_t id) {
    auto k = d.buffer();
    rectest::put_long(k, d.offset_of(1), id);
    return dfindk(k.data(), d.f());
  };
  ASSERT_EQ(find(250), rec_of[250]);
  for (int32_t id = 201; id < 300; id += 2) rec_of[id] = dinsert(customer(d, id, 0).data(), d.f());
  EXPECT_EQ(next_ids(4), (std::vector<int32_t>{251, 252, 253, 254}));
  ASSERT_EQ(find(250), rec_of[250]);
  for (int32_t id = 200; id < 250; ++id) {  // the leaves before the cursor's
    auto b = d.buffer();
    ASSERT_EQ(dget(b.data(), rec_of[id], d.f()), rec_of[id]);
    ASSERT_GT(ddelete(d.f()), 0) << derrmsg();
  }
  ASSERT_EQ(find(250), rec_of[250]);
  for (int32_t id = 251; id <= 270; ++id) {
    auto b = d.buffer();
    ASSERT_EQ(dget(b.data(), rec_of[id], d.f()), rec_of[id]);
    ASSERT_GT(ddelete(d.f()), 0) << derrmsg();
  }
  EXPECT_EQ(next_ids(3), (std::vector<int32_t>{271, 272, 273}));
  EXPECT_TRUE(d.check().empty());
}

}  // namespace
