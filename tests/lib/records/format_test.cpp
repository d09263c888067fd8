// Tests of the stored bytes: files laid out byte by byte here (as another
// program of the same format writes them) are read and changed correctly,
// and the files the library writes hold exactly the bytes of the layout.
// Offsets are written out in this file rather than taken from the
// library's own layout code, so that both are checked against each other.
#include <random>

#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, int16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
void put32(Bytes& b, size_t at, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t get32(const Bytes& b, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return static_cast<int32_t>(u);
}
int16_t get16(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

// A char key of 60 bytes: entries of 64 bytes, 506 / 68 = 7, so M = 6, N = 3.
constexpr int kKeyLen = 60;
constexpr int kE = 4 + kKeyLen;
constexpr int kM = 6;
constexpr size_t kEntries = 6 + 4 * kM;  // offset of entry 0 in a node

Shape keyed() {
  Shape s;
  s.method = kIndexed;
  s.fields = {{"k", kTypeChar, kKeyLen}};
  s.indexes = {{1}};
  return s;
}

Bytes key_bytes(const std::string& k) {
  Bytes b(kKeyLen, ' ');
  std::memcpy(b.data(), k.data(), k.size());
  return b;
}

struct NodeSpec {
  std::vector<std::pair<int32_t, std::string>> entries;  // record number, key
  std::vector<int32_t> children;                         // empty for a leaf
};

// One node block, laid out: count, p0..pM, entries from 6 + 4M.
Bytes node_block(const NodeSpec& n) {
  Bytes b(512, 0);
  put16(b, 0, static_cast<int16_t>(n.entries.size()));
  for (size_t i = 0; i < n.children.size(); ++i) put32(b, 2 + 4 * i, n.children[i]);
  for (size_t i = 0; i < n.entries.size(); ++i) {
    size_t at = kEntries + kE * i;
    put32(b, at, n.entries[i].first);
    Bytes k = key_bytes(n.entries[i].second);
    std::memcpy(b.data() + at + 4, k.data(), kKeyLen);
  }
  return b;
}

Bytes free_block(int32_t next) {
  Bytes b(512, 0);
  put16(b, 0, -1);
  put32(b, 2, next);
  return b;
}

// Reads node block `blk` of an index file's bytes back into a NodeSpec.
NodeSpec read_node(const Bytes& file, int32_t blk) {
  NodeSpec n;
  size_t base = static_cast<size_t>(blk) * 512;
  int count = get16(file, base);
  for (int i = 0; i < count; ++i) {
    size_t at = base + kEntries + kE * i;
    std::string k(reinterpret_cast<const char*>(file.data() + at + 4), kKeyLen);
    k.erase(k.find_last_not_of(' ') + 1);
    n.entries.emplace_back(get32(file, at), k);
  }
  if (get32(file, base + 2) != 0)
    for (int i = 0; i <= count; ++i) n.children.push_back(get32(file, base + 2 + 4 * i));
  return n;
}

std::string show(const NodeSpec& n) {
  std::string s = "[";
  for (auto& [r, k] : n.entries) {
    s.append(k).append("#").append(std::to_string(r)).append(" ");
  }
  s.append("] children");
  for (int32_t c : n.children) s.append(" ").append(std::to_string(c));
  return s;
}

// A data file of records with status "a" and the given keys, record n at
// (n - 1) * 61.
Bytes data_of(const std::vector<std::string>& keys) {
  Bytes b;
  for (const auto& k : keys) {
    b.push_back('a');
    Bytes kb = key_bytes(k);
    b.insert(b.end(), kb.begin(), kb.end());
  }
  return b;
}

std::vector<int32_t> index_order(DataFile& d) {
  std::vector<int32_t> out;
  auto b = d.buffer();
  for (int32_t r = dfindfi(b.data(), d.f()); r > 0; r = dfindni(b.data(), d.f())) out.push_back(r);
  return out;
}

int32_t find_key(DataFile& d, const std::string& k) {
  Bytes b = key_bytes(k);
  return dfindk(b.data(), d.f());
}

int32_t insert_key(DataFile& d, const std::string& k) {
  Bytes b = key_bytes(k);
  return dinsert(b.data(), d.f());
}

// A two-level tree laid out by hand: root 2 = [K4] over leaves 3 = [K1 K2
// K3] and 4 = [K5 .. K9]; blocks 6 and 5 on the free list.
TEST(Format, IndexFileLaidOutByHandIsReadGrownAndShrunk) {
  DataFile d(keyed());
  std::vector<std::string> keys;
  for (int i = 1; i <= 9; ++i) keys.push_back(std::string(1, 'K').append(std::to_string(i)));
  Bytes idx(1024, 0);
  put32(idx, 0, 2);          // root of index 0
  put32(idx, 4 * 127, 6);    // free list head
  auto add = [&](const Bytes& blk) { idx.insert(idx.end(), blk.begin(), blk.end()); };
  add(node_block({{{4, "K4"}}, {3, 4}}));
  add(node_block({{{1, "K1"}, {2, "K2"}, {3, "K3"}}, {}}));
  add(node_block({{{5, "K5"}, {6, "K6"}, {7, "K7"}, {8, "K8"}, {9, "K9"}}, {}}));
  add(free_block(0));  // block 5
  add(free_block(5));  // block 6
  Bytes data = data_of(keys);
  d.replace_files(data, &idx);
  ASSERT_NE(d.f(), nullptr);
  EXPECT_TRUE(d.check().empty());

  EXPECT_EQ(index_order(d), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(find_key(d, "K7"), 7);
  EXPECT_EQ(find_key(d, "K4"), 4);
  EXPECT_EQ(find_key(d, "K45"), -1);

  // K0 fits leaf 3; K95 fills leaf 4.
  ASSERT_EQ(insert_key(d, "K0"), 10);
  ASSERT_EQ(insert_key(d, "K95"), 11);
  // Leaf 4 full: one entry goes through the parent into its left neighbour.
  ASSERT_EQ(insert_key(d, "K97"), 12);
  Bytes f = d.index_bytes();
  EXPECT_EQ(show(read_node(f, 2)), "[K5#5 ] children 3 4");
  EXPECT_EQ(show(read_node(f, 3)), "[K0#10 K1#1 K2#2 K3#3 K4#4 ] children");
  EXPECT_EQ(show(read_node(f, 4)), "[K6#6 K7#7 K8#8 K9#9 K95#11 K97#12 ] children");
  ASSERT_EQ(insert_key(d, "K98"), 13);
  // Both full, no right neighbour: leaf 4 splits; its entry N (K95) goes
  // up, and the new leaf is the head of the free list.
  ASSERT_EQ(insert_key(d, "K99"), 14);
  f = d.index_bytes();
  EXPECT_EQ(f.size(), 7u * 512);
  EXPECT_EQ(get32(f, 4 * 127), 5);
  EXPECT_EQ(show(read_node(f, 2)), "[K6#6 K95#11 ] children 3 4 6");
  EXPECT_EQ(show(read_node(f, 3)), "[K0#10 K1#1 K2#2 K3#3 K4#4 K5#5 ] children");
  EXPECT_EQ(show(read_node(f, 4)), "[K7#7 K8#8 K9#9 ] children");
  EXPECT_EQ(show(read_node(f, 6)), "[K97#12 K98#13 K99#14 ] children");
  EXPECT_TRUE(d.check().empty());

  // Deleting the inner K95: its predecessor K9 takes its place; leaf 4 is
  // short and merges with its right neighbour, which is freed.
  auto b = d.buffer();
  ASSERT_EQ(dget(b.data(), 11, d.f()), 11);
  ASSERT_EQ(ddelete(d.f()), 11);
  f = d.index_bytes();
  EXPECT_EQ(get32(f, 4 * 127), 6);
  EXPECT_EQ(f.size(), 7u * 512);
  Bytes freed(f.begin() + 6 * 512, f.begin() + 7 * 512);
  EXPECT_EQ(freed, free_block(5));
  EXPECT_EQ(show(read_node(f, 2)), "[K6#6 ] children 3 4");
  EXPECT_EQ(show(read_node(f, 4)), "[K7#7 K8#8 K9#9 K97#12 K98#13 K99#14 ] children");
  // The deleted record: status "d", the rest zeros.
  Bytes rec11 = d.stored(11);
  ASSERT_EQ(rec11.size(), 61u);
  EXPECT_EQ(rec11[0], 'd');
  EXPECT_EQ(Bytes(rec11.begin() + 1, rec11.end()), Bytes(60, 0));
  EXPECT_TRUE(d.check().empty());
}

// People: id a 4-byte integer, name char 20; data offset 2 (one padding
// byte); primary key id, secondary index name.
Shape people(uint16_t method, uint16_t flags = 0) {
  Shape s;
  s.method = method;
  s.flags = flags;
  s.data_offset = 2;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}};
  s.indexes = {{1}, {2}};
  if (method == kHashed) s.slots = 10;
  return s;
}

Bytes person(int32_t id, const char* name) {
  Bytes b(24, ' ');
  put32(b, 0, id);
  std::memcpy(b.data() + 4, name, std::strlen(name));
  return b;
}

TEST(Format, WrittenFilesHoldTheLayoutBytes) {
  Shape s = people(kIndexed);
  s.indexes.push_back({2, 1});  // index 2: name, then id
  DataFile d(s);
  ASSERT_EQ(dinsert(person(7, "SMITH").data(), d.f()), 1);
  ASSERT_EQ(dinsert(person(-3, "JONES").data(), d.f()), 2);
  Bytes data = d.data_bytes();
  ASSERT_EQ(data.size(), 2u * 26);
  Bytes rec1 = {'a', 0, 7, 0, 0, 0};
  Bytes name1(20, ' ');
  std::memcpy(name1.data(), "SMITH", 5);
  rec1.insert(rec1.end(), name1.begin(), name1.end());
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 26), rec1);
  EXPECT_EQ(Bytes(data.begin() + 26, data.begin() + 32), (Bytes{'a', 0, 0xFD, 0xFF, 0xFF, 0xFF}));

  Bytes idx = d.index_bytes();
  ASSERT_EQ(idx.size(), 5u * 512);
  EXPECT_EQ(Bytes(idx.begin() + 512, idx.begin() + 1024), Bytes(512, 0));  // block 1
  EXPECT_EQ(get32(idx, 0), 2);   // index 0: the first node ever made
  EXPECT_EQ(get32(idx, 4), 3);   // index 1
  EXPECT_EQ(get32(idx, 8), 4);   // index 2
  for (int i = 3; i < 128; ++i) EXPECT_EQ(get32(idx, 4 * i), 0) << i;
  // Index 0: entries of 8 bytes, M = 506 / 12 = 42 rounded to even = 42.
  size_t b2 = 2 * 512;
  EXPECT_EQ(get16(idx, b2), 2);
  for (int i = 0; i <= 42; ++i) EXPECT_EQ(get32(idx, b2 + 2 + 4 * i), 0);
  size_t e0 = b2 + 6 + 4 * 42;
  EXPECT_EQ(Bytes(idx.begin() + e0, idx.begin() + e0 + 16),
            (Bytes{2, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(Bytes(idx.begin() + e0 + 16, idx.begin() + b2 + 512), Bytes(512 - 6 - 168 - 16, 0));
  // Index 1: entries of 24 bytes, M = 506 / 28 = 18.
  size_t b3 = 3 * 512;
  EXPECT_EQ(get16(idx, b3), 2);
  size_t f0 = b3 + 6 + 4 * 18;
  EXPECT_EQ(get32(idx, f0), 2);
  EXPECT_EQ(std::string(idx.begin() + f0 + 4, idx.begin() + f0 + 24), "JONES               ");
  EXPECT_EQ(get32(idx, f0 + 24), 1);
  EXPECT_EQ(std::string(idx.begin() + f0 + 28, idx.begin() + f0 + 48), "SMITH               ");
  // Index 2: the parts in their order, name then id; 28-byte entries,
  // M = 506 / 32 = 15 rounded down to even = 14.
  size_t b4 = 4 * 512;
  EXPECT_EQ(get16(idx, b4), 2);
  size_t g0 = b4 + 6 + 4 * 14;
  EXPECT_EQ(get32(idx, g0), 2);
  EXPECT_EQ(std::string(idx.begin() + g0 + 4, idx.begin() + g0 + 24), "JONES               ");
  EXPECT_EQ(Bytes(idx.begin() + g0 + 24, idx.begin() + g0 + 28), (Bytes{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(get32(idx, g0 + 28), 1);
  EXPECT_EQ(std::string(idx.begin() + g0 + 32, idx.begin() + g0 + 52), "SMITH               ");
  EXPECT_EQ(get32(idx, g0 + 52), 7);
}

// A sequential file with the reuse flag, laid out by hand: control record
// "a" naming 7; record 7 deleted naming 3; record 3 deleted ending the chain.
TEST(Format, ReuseChainLaidOutByHandGivesItsRecordsBack) {
  DataFile d(people(kSequential, kFlagReuse));
  Bytes data(9 * 26, 0);  // control record and records 1..8
  auto at = [](int n) { return static_cast<size_t>(n) * 26; };
  data[at(0)] = 'a';
  put32(data, at(0) + 2, 7);
  for (int n = 1; n <= 8; ++n) {
    Bytes p = person(100 + n, "X");
    data[at(n)] = 'a';
    std::memcpy(data.data() + at(n) + 2, p.data(), p.size());
  }
  for (int n : {3, 7}) std::fill(data.begin() + at(n), data.begin() + at(n + 1), 0);
  data[at(7)] = 'd';
  put32(data, at(7) + 2, 3);
  data[at(3)] = 'd';
  d.replace_files(data);  // the index file is made anew, empty
  ASSERT_NE(d.f(), nullptr);
  ASSERT_EQ(dxrebuild(d.f()), 1);
  EXPECT_EQ(dnrec(d.f()), 8);

  EXPECT_EQ(dinsert(person(1, "A").data(), d.f()), 7);
  Bytes ctrl = d.stored(0);
  EXPECT_EQ(ctrl[0], 'a');
  EXPECT_EQ(get32(ctrl, 2), 3);
  EXPECT_EQ(dinsert(person(2, "B").data(), d.f()), 3);
  EXPECT_EQ(get32(d.stored(0), 2), 0);
  EXPECT_EQ(dinsert(person(3, "C").data(), d.f()), 9);
  EXPECT_EQ(d.data_bytes().size(), 10u * 26);
  EXPECT_EQ(d.stored(9)[0], 'a');
  EXPECT_EQ(get32(d.stored(9), 2), 3);
  EXPECT_TRUE(d.check().empty());
}

// Random deletes and inserts on a file with the reuse flag: deleted records
// come back last deleted first, and after every step the control record
// and each deleted record hold the chain as laid out.
TEST(Format, ReuseChainStaysLaidOutStepByStep) {
  for (uint16_t method : {kSequential, kIndexed}) {
    DataFile d(people(method, kFlagReuse));
    std::vector<int32_t> chain;  // the head last
    std::vector<int32_t> active;
    int32_t count = 0;
    std::mt19937 rng(5 + method);
    for (int step = 0; step < 300; ++step) {
      if (active.empty() || std::uniform_int_distribution<int>(0, 99)(rng) < 50) {
        int32_t want = chain.empty() ? count + 1 : chain.back();
        ASSERT_EQ(dinsert(person(1000 + step, "R").data(), d.f()), want) << method << " step " << step;
        if (chain.empty())
          ++count;
        else
          chain.pop_back();
        active.push_back(want);
      } else {
        size_t i = std::uniform_int_distribution<size_t>(0, active.size() - 1)(rng);
        int32_t r = active[i];
        active.erase(active.begin() + static_cast<long>(i));
        auto b = d.buffer();
        ASSERT_EQ(dget(b.data(), r, d.f()), r);
        ASSERT_EQ(ddelete(d.f()), r);
        chain.push_back(r);
      }
      Bytes data = d.data_bytes();
      ASSERT_EQ(data.size(), static_cast<size_t>(count + 1) * 26) << step;
      // "a" while there is a chain. Without one: zeros, or "a" with the
      // link 0 left by taking the last record of the chain (the next
      // insert then writes zeros).
      if (!chain.empty()) {
        EXPECT_EQ(data[0], 'a') << step;
      }
      int32_t link = data[0] == 'a' ? get32(data, 2) : 0;
      for (size_t k = chain.size(); k-- > 0;) {
        ASSERT_EQ(link, chain[k]) << "step " << step;
        ASSERT_EQ(data[static_cast<size_t>(link) * 26], 'd');
        link = get32(data, static_cast<size_t>(link) * 26 + 2);
      }
      ASSERT_EQ(link, 0) << "step " << step;
    }
    EXPECT_TRUE(d.check().empty());
  }
}

// The home slot of a hashed file by shift-and-add over the key bytes with
// their top bit cleared, computed here from the rule.
int32_t home_slot(const Bytes& key, int32_t slots) {
  uint32_t h = 0;
  for (uint8_t c : key) h = 2 * h + (c & 0x7F);
  auto s = static_cast<int32_t>(h);
  int64_t v = s < 0 ? -static_cast<int64_t>(s) : s;
  return static_cast<int32_t>(v % slots + 1);
}

TEST(Format, HashedFileLaidOutByHandIsFoundByProbing) {
  Shape s = people(kHashed);
  s.indexes = {{1}};
  DataFile d(s);
  Bytes k1(4), k2(4);
  put32(k1, 0, 1234);
  int32_t home = home_slot(k1, 10);
  // A second key with the same home slot.
  int32_t other = 0;
  for (int32_t v = 1; v < 100000 && other == 0; ++v) {
    put32(k2, 0, v);
    if (v != 1234 && home_slot(k2, 10) == home) other = v;
  }
  ASSERT_NE(other, 0);
  Bytes data(10 * 26, 0);
  auto slot = [](int n) { return static_cast<size_t>(n - 1) * 26; };
  int32_t next = home % 10 + 1;  // linear probing
  Bytes p1 = person(1234, "HOME"), p2 = person(other, "NEXT");
  data[slot(home)] = 'a';
  std::memcpy(data.data() + slot(home) + 2, p1.data(), 24);
  data[slot(next)] = 'a';
  std::memcpy(data.data() + slot(next) + 2, p2.data(), 24);
  d.replace_files(data);
  ASSERT_NE(d.f(), nullptr);
  Bytes b = person(1234, "");
  EXPECT_EQ(dfindk(b.data(), d.f()), home);
  b = person(other, "");
  EXPECT_EQ(dfindk(b.data(), d.f()), next);
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), "NEXT");
  // A third key of that home slot goes to the first unused slot after them.
  Bytes k3(4);
  int32_t third = 0;
  for (int32_t v = other + 1; v < 200000 && third == 0; ++v) {
    put32(k3, 0, v);
    if (home_slot(k3, 10) == home) third = v;
  }
  ASSERT_NE(third, 0);
  EXPECT_EQ(dinsert(person(third, "THIRD").data(), d.f()), next % 10 + 1);
}

}  // namespace
