// Tests of a search of an index given again. The search keeps what it was
// asked and what it answered, and answers the same search from that while
// the index cache holds the same bytes. Each case is a script of finds and
// changes run twice: with the cache, where searches given again are
// answered from what was kept, and without it, where every search walks
// the tree. Both runs must find the same records, report the same errors
// and leave the same current record and cursor. With the cache, every
// search is also compared with a walk of the tree made just before it.
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dx/dxtree.h"
#include "dx/dxview.h"
#include "recfixture.h"

namespace {

using rectest::DataFile;
using rectest::Shape;

// A long primary key (index 0), a 20-byte name (index 1) and a 2-byte
// group with many equal keys (index 2); records are reused once deleted.
Shape shape() { return rectest::id_name_group_reused(); }

std::vector<uint8_t> record(DataFile& d, int32_t id, int16_t group) {
  return rectest::id_name_group_record(d, id, group);
}

enum class Op {
  Key,       // dfindk of id a
  Name,      // dfindm by index 1 of the name of id a
  Group,     // dfindm by index 2 of group a
  NextKey,   // dfindnk
  NextSame,  // dfindnm
  NotLess,   // dfindi by index 2 from group a
  Next,      // dfindni
  First,     // dfindfi of index a
  Insert,    // dinsert of id a in group b
  Delete,    // dfindk of id a, then ddelete
  Regroup,   // dfindk of id a, then dupdate into group b
  Reopen,    // dclose and dopen
  Aside,     // dinsert of id a in group b through a second open of the file
  Rising,    // dfindk of every id from a to b, one after another
};

struct Step {
  Op op;
  int32_t a = 0;
  int16_t b = 0;
  int times = 1;  // the same step again and again
};

// 90 records: ids 2, 4, ... 180 (odd ids are missing) in three groups;
// the group index holds 30 equal keys a group, over several leaves.
void fill(DataFile& d) {
  for (int32_t id = 2; id <= 180; id += 2)
    ASSERT_GT(dinsert(record(d, id, static_cast<int16_t>(id % 3)).data(), d.f()), 0) << derrmsg();
}

// The entry a find of this step searches its index for: record number 0,
// then the key.
std::vector<uint8_t> searched(DataFile& d, const Step& s) {
  const bool by_id = s.op == Op::Key || s.op == Op::Name;
  const auto b = by_id ? record(d, s.a, 0) : record(d, 0, static_cast<int16_t>(s.a));
  std::vector<uint8_t> e(4, 0);
  const int field = s.op == Op::Key ? 1 : s.op == Op::Name ? 2 : 3;
  const int len = field == 1 ? 4 : field == 2 ? 20 : 2;
  e.insert(e.end(), b.begin() + d.offset_of(field), b.begin() + d.offset_of(field) + len);
  return e;
}

struct Where {
  int32_t block;
  int16_t pos;
  std::vector<uint8_t> entry;  // at the cursor
  bool operator==(const Where&) const = default;
};

Where cursor_of(FileControlBlock* f) {
  Where w{f->cursor_block, f->cursor_position, {}};
  if (w.block != 0 && w.pos >= 0 && w.pos < f->node_capacity) {
    const uint8_t* e = dx::Node{f->node_buffer.data(), f->node_capacity, f->entry_size}.entry(w.pos);
    w.entry.assign(e, e + f->entry_size);
  }
  return w;
}

// What a walk of the current index gives for entry now: the record number
// and the cursor after it. The file's cursor is left as it was.
std::pair<int32_t, Where> walk(FileControlBlock* f, const std::vector<uint8_t>& entry) {
  const Where before = cursor_of(f);
  const auto saved_node = f->node_buffer;
  dx::Tree t;
  EXPECT_TRUE(dx::view_of(f, &t));
  bool failed = false;
  const int32_t r = dx::tree_locate(t, entry.data(), false, &failed);
  EXPECT_FALSE(failed);
  const Where after = cursor_of(f);
  f->cursor_block = before.block;
  f->cursor_position = before.pos;
  f->node_buffer = saved_node;
  return {r, after};
}

// Runs the script and writes down, for each step, its result, error,
// current record, cursor and the record found. With check_walks, each
// search is first walked and the cursor it leaves compared with the walk;
// *repeats counts the searches that the kept answer could serve.
std::string run(DataFile& d, const std::vector<Step>& steps, bool check_walks, int* repeats) {
  std::vector<Step> script;
  for (const Step& s : steps)
    if (s.op == Op::Rising)
      for (int32_t id = s.a; id <= s.b; ++id) script.push_back({Op::Key, id});
    else
      script.push_back(s);
  std::ostringstream log;
  for (const Step& s : script) {
    for (int n = 0; n < s.times; ++n) {
      auto b = d.buffer();
      FileControlBlock* f = d.f();
      int32_t r = 0;
      const bool search = s.op == Op::Key || s.op == Op::Name || s.op == Op::Group || s.op == Op::NotLess;
      if (s.op == Op::Name) dseti(1, f);
      if (s.op == Op::Group || s.op == Op::NotLess) dseti(2, f);
      if (s.op == Op::Key && f->current_index != 0) dsetix(f, 0);
      std::pair<int32_t, Where> walked{-1, {}};
      if (check_walks && search) {
        const auto e = searched(d, s);
        walked = walk(f, e);
        // The kept search applies: the file's last search, on this index as
        // the cache holds it now.
        if (f->locate_generation == dx::index_cache().generation() && f->locate_index == f->current_index)
          ++*repeats;
      }
      switch (s.op) {
        case Op::Key:
          b = record(d, s.a, 0);
          r = dfindk(b.data(), f);
          break;
        case Op::Name:
          b = record(d, s.a, 0);
          r = dfindm(b.data(), f);
          break;
        case Op::Group:
          b = record(d, 0, static_cast<int16_t>(s.a));
          r = dfindm(b.data(), f);
          break;
        case Op::NextKey: r = dfindnk(b.data(), f); break;
        case Op::NextSame: r = dfindnm(b.data(), f); break;
        case Op::NotLess:
          b = record(d, 0, static_cast<int16_t>(s.a));
          r = dfindi(b.data(), f);
          break;
        case Op::Next: r = dfindni(b.data(), f); break;
        case Op::First:
          dseti(s.a, f);
          r = dfindfi(b.data(), f);
          break;
        case Op::Insert: r = dinsert(record(d, s.a, s.b).data(), f); break;
        case Op::Delete:
          b = record(d, s.a, 0);
          r = dfindk(b.data(), f) > 0 ? ddelete(f) : -2;
          break;
        case Op::Regroup:
          b = record(d, s.a, 0);
          if (dfindk(b.data(), f) > 0) {
            rectest::put_int(b, d.offset_of(3), s.b);
            r = dupdate(b.data(), f);
          } else {
            r = -2;
          }
          break;
        case Op::Reopen: d.reopen("u"); break;
        case Op::Aside: {
          FileControlBlock* other = dopen(d.path().c_str(), "u");
          EXPECT_NE(other, nullptr);
          r = other != nullptr ? dinsert(record(d, s.a, s.b).data(), other) : -2;
          if (other != nullptr) dclose(other);
          break;
        }
        case Op::Rising: break;  // made into finds by key above
      }
      const int err = derror();
      f = d.f();
      const Where now = cursor_of(f);
      if (check_walks && search) {
        EXPECT_EQ(now, walked.second) << "step " << static_cast<int>(s.op) << " " << s.a;
      }
      log << static_cast<int>(s.op) << ":" << s.a << " r " << r << " e " << err << " cur " << f->current_record
          << "/" << f->current_flag << " at " << now.block << "." << now.pos << " [";
      for (uint8_t c : now.entry) log << static_cast<int>(c) << ",";
      log << "]";
      if (r > 0 && s.op != Op::Insert && s.op != Op::Delete && s.op != Op::Regroup && s.op != Op::Aside)
        for (uint8_t c : b) log << static_cast<int>(c) << ".";
      log << "\n";
    }
  }
  return log.str();
}

struct Case {
  const char* what;
  std::vector<Step> script;
};

const Case kCases[] = {
    {"the same key again", {{Op::Key, 40, 0, 4}, {Op::Key, 42}, {Op::Key, 40, 0, 2}}},
    {"a missing key again", {{Op::Key, 41, 0, 3}, {Op::Key, 1, 0, 2}, {Op::Key, 181, 0, 2}, {Op::Key, 41}}},
    {"past the last key the cursor stays", {{Op::Key, 100}, {Op::Key, 999, 0, 2}, {Op::Next}, {Op::Key, 999}, {Op::Next}}},
    {"the next of the same key after a repeat", {{Op::Key, 60, 0, 2}, {Op::NextKey}, {Op::Key, 60}, {Op::NextKey}}},
    {"equal keys: the first again after walking on",
     {{Op::Group, 1}, {Op::NextSame, 0, 0, 5}, {Op::Group, 1}, {Op::NextSame, 0, 0, 3}, {Op::Group, 1, 0, 2}}},
    {"the walk in index order goes on from a repeat",
     {{Op::NotLess, 2}, {Op::Next, 0, 0, 4}, {Op::NotLess, 2}, {Op::Next, 0, 0, 40}}},
    {"a repeat after the walk left the leaf",
     {{Op::NotLess, 0}, {Op::Next, 0, 0, 70}, {Op::NotLess, 0}, {Op::Next}, {Op::Group, 0},
      {Op::NextSame, 0, 0, 29}, {Op::Group, 0}, {Op::NextSame}}},
    {"another index in between",
     {{Op::Name, 50}, {Op::Key, 50}, {Op::Name, 50}, {Op::Group, 2}, {Op::Name, 50}, {Op::First, 0}, {Op::Key, 50}}},
    {"a record inserted before the found one",
     {{Op::Delete, 6}, {Op::Group, 0, 0, 2}, {Op::Insert, 300, 0}, {Op::Group, 0, 0, 2}, {Op::NextSame, 0, 0, 2}}},
    {"a record inserted through another open of the file",
     {{Op::Delete, 4}, {Op::Group, 1, 0, 2}, {Op::Aside, 302, 1}, {Op::Group, 1, 0, 2}, {Op::NextSame}}},
    {"the found record deleted", {{Op::Key, 70, 0, 2}, {Op::Delete, 70}, {Op::Key, 70, 0, 2}, {Op::Insert, 70, 1}, {Op::Key, 70, 0, 2}}},
    {"a record moved into the group searched",
     {{Op::Group, 1, 0, 2}, {Op::Regroup, 2, 1}, {Op::Group, 1, 0, 2}, {Op::NextSame, 0, 0, 3}}},
    {"a record moved out of the group searched",
     {{Op::Group, 0}, {Op::Regroup, 6, 1}, {Op::Group, 0, 0, 2}, {Op::NextSame}}},
    {"keys inserted until the leaves split",
     {{Op::Key, 100, 0, 2}, {Op::Insert, 101}, {Op::Insert, 103}, {Op::Insert, 105}, {Op::Insert, 107},
      {Op::Insert, 109}, {Op::Insert, 111}, {Op::Insert, 113}, {Op::Key, 100, 0, 2}, {Op::Key, 101, 0, 2}}},
    {"rising keys, present and missing, over every leaf", {{Op::Rising, 0, 182}}},
    {"rising keys about changes",
     {{Op::Rising, 20, 30}, {Op::Insert, 31, 1}, {Op::Rising, 30, 40}, {Op::Delete, 42}, {Op::Rising, 40, 50},
      {Op::Aside, 51, 2}, {Op::Rising, 50, 60}, {Op::Regroup, 62, 1}, {Op::Rising, 60, 70}}},
    {"rising keys in turn with the walk in index order",
     {{Op::Key, 100}, {Op::Next, 0, 0, 3}, {Op::Key, 101}, {Op::Key, 104}, {Op::Next}, {Op::Key, 106}, {Op::NextKey},
      {Op::Key, 108}}},
    {"scattered keys, then one key again and again",
     {{Op::Key, 2}, {Op::Key, 178}, {Op::Key, 50}, {Op::Key, 120}, {Op::Key, 8}, {Op::Key, 160}, {Op::Key, 31},
      {Op::Key, 140}, {Op::Key, 90}, {Op::Key, 11}, {Op::Key, 170}, {Op::Key, 60}, {Op::Key, 44, 0, 20},
      {Op::NextKey}, {Op::Key, 44}, {Op::Key, 45, 0, 3}}},
    {"rising groups", {{Op::NotLess, 0}, {Op::NotLess, 1}, {Op::NotLess, 2}, {Op::NotLess, 3}, {Op::NotLess, 1}}},
    {"the file closed and opened again", {{Op::Key, 80, 0, 2}, {Op::Reopen}, {Op::Key, 80, 0, 2}, {Op::Group, 1, 0, 2}}},
};

TEST(RepeatedSearch, SameRecordsAndCursorAsWalkingEveryTime) {
  int repeats = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string kept, walked;
    {
      DataFile d(shape());
      fill(d);
      kept = run(d, c.script, true, &repeats);
      EXPECT_TRUE(d.check().empty());
    }
    dx::cache_enable(false);
    {
      DataFile d(shape());
      fill(d);
      int none = 0;
      walked = run(d, c.script, false, &none);
    }
    dx::cache_enable(true);
    EXPECT_EQ(kept, walked);
  }
  // The kept answers were used: the cases test the quick way, not only
  // the walk.
  EXPECT_GE(repeats, 200);
}

// Without the cache nothing is kept: every search reads the tree.
TEST(RepeatedSearch, NothingKeptWithoutTheCache) {
  dx::cache_enable(false);
  {
    DataFile d(shape());
    fill(d);
    auto b = record(d, 40, 0);
    ASSERT_GT(dfindk(b.data(), d.f()), 0);
    EXPECT_EQ(d.f()->locate_generation, 0u);
  }
  dx::cache_enable(true);
}

// A search given again is answered by what was kept, and by nothing else:
// what the file keeps altered by hand comes back (a broken check of the
// kept answer would show here), and any change to the index cache makes
// the next search walk the tree again.
TEST(RepeatedSearch, TheKeptAnswerServesOnlyTheSameSearchOnTheSameBytes) {
  DataFile d(shape());
  fill(d);
  dsetix(d.f(), 0);
  std::vector<uint8_t> e(4, 0);
  const int32_t id = 40;
  e.insert(e.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
  const int32_t r = dxloc(d.f(), e.data());
  ASSERT_GT(r, 0);
  d.f()->locate_answer = 12345;
  EXPECT_EQ(dxloc(d.f(), e.data()), 12345);  // the kept answer
  e[4] ^= 1;
  EXPECT_NE(dxloc(d.f(), e.data()), 12345);  // another key: walked
  e[4] ^= 1;
  EXPECT_EQ(dxloc(d.f(), e.data()), r);
  d.f()->locate_answer = 12345;
  ASSERT_GT(dinsert(record(d, 1001, 1).data(), d.f()), 0);  // the index changes
  dsetix(d.f(), 0);
  EXPECT_EQ(dxloc(d.f(), e.data()), r);
  d.f()->locate_answer = 12345;
  dx::index_cache().forget(d.f()->index_handle);  // dropped from the cache
  EXPECT_EQ(dxloc(d.f(), e.data()), r);
}

}  // namespace

namespace {

// Searches at random let the kept search rest; a key then asked for again
// and again is kept once more within a few searches, and a search given
// again is then answered from what was kept.
TEST(RepeatedSearch, KeepingRestsForSearchesAtRandomAndComesBack) {
  DataFile d(shape());
  for (int32_t id = 1; id <= 2000; ++id)
    ASSERT_GT(dinsert(record(d, id, static_cast<int16_t>(id % 3)).data(), d.f()), 0) << derrmsg();
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    auto b = record(d, static_cast<int32_t>(random() % 2000) + 1, 0);
    ASSERT_GT(dfindk(b.data(), d.f()), 0);
  }
  EXPECT_GE(d.f()->locate_walks, 8);  // resting
  int searches = 0;
  for (; searches < 40 && d.f()->locate_walks != 0; ++searches) {
    auto b = record(d, 44, 0);
    ASSERT_EQ(dfindk(b.data(), d.f()), 44);
  }
  EXPECT_LE(searches, 20);
  EXPECT_EQ(d.f()->locate_walks, 0);
  std::vector<uint8_t> e(4, 0);
  const int32_t id = 44;
  e.insert(e.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
  d.f()->locate_answer = 12345;
  EXPECT_EQ(dxloc(d.f(), e.data()), 12345);  // from what was kept
}

}  // namespace
