// Tests of the mark of a file after a find: while dunchanged tells the file
// unchanged, a find by the same key gives what the marked find gave (the
// record number, the caller's buffer, the current record and the cursor).
// Each case is a script of finds and changes; before every find by key the
// mark is asked, the find is made all the same, and when the mark said
// unchanged the find must give what the last find of that key gave and
// leave the file as it stood before it.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "d/dmark.h"
#include "dx/dxcache.h"
#include "dx/dxtree.h"
#include "recfixture.h"

namespace file_mark_test {
namespace {

using rectest::DataFile;
using rectest::Shape;

// A long primary key (index 0), a 20-byte name (index 1) and a note no
// index holds; records are reused once deleted.
Shape shape() {
  Shape s;
  s.method = kIndexed;
  s.flags = kFlagReuse;
  s.data_offset = 5;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}, {"note", kTypeChar, 8}};
  s.indexes = {{1}, {2}};
  return s;
}

std::vector<uint8_t> record(DataFile& d, int32_t id, const char* name) {
  auto b = d.buffer();
  rectest::put_long(b, d.offset_of(1), id);
  rectest::put_text(b, d.offset_of(2), name, 20);
  return b;
}

using rectest::name_of;

enum class Op {
  Key,       // dfindk of id a
  Name,      // dfindm by the name of id a
  Next,      // dfindni
  NextKey,   // dfindnk
  ByNumber,  // dfind, then dfindn a times
  Get,       // dget of record a
  Insert,    // dinsert of id a
  Delete,    // dfindk of id a, then ddelete
  Rename,    // dfindk of id a, then dupdate with another name
  Renote,    // the same with another note (no index changes)
  Aside,     // dupdate of id a's note through a second open of the file
  Reopen,    // dclose and dopen
  Flush,     // the index cache flushed (what it holds stays)
  Dropped,   // the record cache forgets the data file
};

struct Step {
  Op op;
  int32_t a = 0;
  int times = 1;
};

struct Case {
  const char* what;
  std::vector<Step> script;
};

const Case kCases[] = {
    {"one key again and again", {{Op::Key, 40, 6}, {Op::Key, 42, 3}, {Op::Key, 40, 2}}},
    {"rising keys, each several times", {{Op::Key, 10, 3}, {Op::Key, 12, 2}, {Op::Key, 14, 4}, {Op::Key, 16}}},
    {"a missing key between", {{Op::Key, 40, 2}, {Op::Key, 41, 2}, {Op::Key, 40, 2}}},
    {"the walk in index order moves the cursor", {{Op::Key, 50, 2}, {Op::Next, 0, 3}, {Op::Key, 50, 2}}},
    {"the next of the same key", {{Op::Key, 60, 2}, {Op::NextKey}, {Op::Key, 60, 2}}},
    {"another index in between", {{Op::Key, 70, 2}, {Op::Name, 70}, {Op::Key, 70, 2}, {Op::Name, 72}, {Op::Key, 70}}},
    {"a read by number in between", {{Op::Key, 80, 2}, {Op::ByNumber, 0, 3}, {Op::Key, 80, 2}}},
    {"the found record read again by number",
     {{Op::Key, 20, 2}, {Op::Get, 10}, {Op::Key, 20, 2}, {Op::Get, 3}, {Op::Key, 20}}},
    {"a record inserted", {{Op::Key, 90, 2}, {Op::Insert, 91}, {Op::Key, 90, 2}, {Op::Key, 91, 2}}},
    {"the found record deleted and made again",
     {{Op::Key, 30, 2}, {Op::Delete, 30}, {Op::Key, 30, 2}, {Op::Insert, 30}, {Op::Key, 30, 2}}},
    {"the found record changed", {{Op::Key, 44, 2}, {Op::Rename, 44}, {Op::Key, 44, 2}}},
    {"another record changed", {{Op::Key, 44, 2}, {Op::Rename, 46}, {Op::Key, 44, 2}}},
    {"a field no index holds changed",
     {{Op::Key, 48, 2}, {Op::Renote, 48}, {Op::Key, 48, 2}, {Op::Renote, 50}, {Op::Key, 48}}},
    {"the found record changed through another open", {{Op::Key, 52, 2}, {Op::Aside, 52}, {Op::Key, 52, 2}}},
    {"the file closed and opened again", {{Op::Key, 64, 2}, {Op::Reopen}, {Op::Key, 64, 2}}},
    {"the caches flushed or dropped",
     {{Op::Key, 66, 2}, {Op::Flush}, {Op::Key, 66, 2}, {Op::Dropped}, {Op::Key, 66, 2}}},
};

// The state a find leaves that a later call can see.
struct Seen {
  int32_t r = 0;
  int err = 0;
  std::vector<uint8_t> buffer;
  int32_t current = 0;
  int16_t flag = 0;
  int32_t block = 0;
  int16_t pos = 0;
  std::vector<uint8_t> at_cursor;
  bool operator==(const Seen&) const = default;
};

Seen seen(FileControlBlock* f, int32_t r, int err, const std::vector<uint8_t>& b) {
  Seen s{r, err, b, f->current_record, f->current_flag, f->cursor_block, f->cursor_position, {}};
  if (s.block != 0 && s.pos >= 0 && s.pos < f->node_capacity) {
    const uint8_t* e = dx::Node{f->node_buffer.data(), f->node_capacity, f->entry_size}.entry(s.pos);
    s.at_cursor.assign(e, e + f->entry_size);
  }
  return s;
}

std::string describe(const Seen& s) {
  std::ostringstream o;
  o << "r " << s.r << " e " << s.err << " cur " << s.current << "/" << s.flag << " at " << s.block << "." << s.pos;
  return o.str();
}

// Runs the script; returns how many finds the mark told unchanged.
int run(DataFile& d, const std::vector<Step>& script) {
  FileMark mark;
  std::vector<uint8_t> asked;
  Seen kept;
  int unchanged = 0;
  for (const Step& s : script) {
    for (int n = 0; n < s.times; ++n) {
      FileControlBlock* f = d.f();
      auto b = d.buffer();
      switch (s.op) {
        case Op::Key: {
          b = record(d, s.a, "");
          const bool same = dunchanged(f, &mark) && b == asked;
          // What keeping the last find's result instead leaves: the file
          // as it stands, the kept buffer and number.
          const Seen skipped = seen(f, kept.r, kept.err, kept.buffer);
          const std::vector<uint8_t> in = b;
          const int32_t r = dfindk(b.data(), f);
          const Seen now = seen(f, r, derror(), b);
          if (same) {
            ++unchanged;
            EXPECT_EQ(describe(now), describe(kept)) << "key " << s.a;
            EXPECT_EQ(now, kept) << "key " << s.a;
            EXPECT_EQ(describe(skipped), describe(now)) << "key " << s.a;
            EXPECT_EQ(skipped, now) << "key " << s.a;
          }
          if (r > 0) {
            asked = in;
            kept = now;
            (void)dunchanged(f, &mark);
          } else {
            asked.clear();
            mark = FileMark{};
          }
          break;
        }
        case Op::Name:
          b = record(d, s.a, name_of(s.a).c_str());
          dseti(1, f);
          (void)dfindm(b.data(), f);
          break;
        case Op::Next:
          (void)dfindni(b.data(), f);
          break;
        case Op::NextKey:
          (void)dfindnk(b.data(), f);
          break;
        case Op::ByNumber:
          (void)dfind(b.data(), f);
          for (int i = 0; i < s.a; ++i) (void)dfindn(b.data(), f);
          break;
        case Op::Get:
          (void)dget(b.data(), s.a, f);
          break;
        case Op::Insert:
          EXPECT_GT(dinsert(record(d, s.a, name_of(s.a).c_str()).data(), f), 0) << derrmsg();
          break;
        case Op::Delete:
          b = record(d, s.a, "");
          EXPECT_GT(dfindk(b.data(), f), 0);
          EXPECT_GT(ddelete(f), 0) << derrmsg();
          break;
        case Op::Rename:
          b = record(d, s.a, "");
          EXPECT_GT(dfindk(b.data(), f), 0);
          rectest::put_text(b, d.offset_of(2), "renamed", 20);
          EXPECT_GT(dupdate(b.data(), f), 0) << derrmsg();
          break;
        case Op::Renote:
          b = record(d, s.a, "");
          EXPECT_GT(dfindk(b.data(), f), 0);
          rectest::put_text(b, d.offset_of(3), "renoted", 8);
          EXPECT_GT(dupdate(b.data(), f), 0) << derrmsg();
          break;
        case Op::Aside: {
          FileControlBlock* other = dopen(d.path().c_str(), "u");
          EXPECT_NE(other, nullptr);
          if (other == nullptr) break;
          b = record(d, s.a, "");
          EXPECT_GT(dfindk(b.data(), other), 0);
          rectest::put_text(b, d.offset_of(3), "aside", 8);
          EXPECT_GT(dupdate(b.data(), other), 0) << derrmsg();
          dclose(other);
          break;
        }
        case Op::Reopen:
          d.reopen("u");
          break;
        case Op::Flush:
          (void)dx::index_cache().flush(-1);
          break;
        case Op::Dropped:
          dx::record_cache().forget(f->data_handle);
          break;
      }
      if (s.op != Op::Key && s.op != Op::Flush && s.op != Op::Get) {
        // Whatever else happened to the file, the mark no longer holds.
        FileMark copy = mark;
        EXPECT_FALSE(dunchanged(d.f(), &copy)) << "after step " << static_cast<int>(s.op);
      }
    }
  }
  return unchanged;
}

// 90 records: ids 2, 4, ... 180 (odd ids are missing).
void fill(DataFile& d) {
  for (int32_t id = 2; id <= 180; id += 2)
    ASSERT_GT(dinsert(record(d, id, name_of(id).c_str()).data(), d.f()), 0) << derrmsg();
}

TEST(FileMark, AFindOnAnUnchangedFileGivesWhatTheMarkedFindGave) {
  int unchanged = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DataFile d(shape());
    fill(d);
    unchanged += run(d, c.script);
  }
  // The mark did tell finds unchanged: the cases test the quick way too.
  EXPECT_GE(unchanged, 25);
}

// Reads leave the mark wherever they are served from: a data file of
// megabytes is read through maps. A change through another open does not.
TEST(FileMark, ReadsOfALargeFileLeaveTheMarkAndAChangeDoesNot) {
  DataFile d(shape());
  const int32_t n = 40000;  // 1.5 MB of records
  std::vector<uint8_t> all;
  for (int32_t id = 1; id <= n; ++id) {
    const auto b = record(d, id, name_of(id).c_str());
    all.insert(all.end(), b.begin(), b.end());
  }
  ASSERT_EQ(dinsertn(all.data(), d.buffer().size(), n, d.f()), n) << derrmsg();
  auto b = record(d, 777, "");
  const int32_t r = dfindk(b.data(), d.f());
  ASSERT_GT(r, 0);
  FileControlBlock* other = dopen(d.path().c_str(), "u");  // (its dictionary is closed)
  ASSERT_NE(other, nullptr);
  FileMark mark;
  (void)dunchanged(d.f(), &mark);
  auto o = d.buffer();
  ASSERT_GT(dfind(o.data(), other), 0);
  for (int i = 0; i < 30000; ++i) ASSERT_GT(dfindn(o.data(), other), 0);
  EXPECT_TRUE(dunchanged(d.f(), &mark));
  o = record(d, 30001, "");
  ASSERT_GT(dfindk(o.data(), other), 0);
  EXPECT_TRUE(dunchanged(d.f(), &mark));
  rectest::put_text(o, d.offset_of(3), "other", 8);
  ASSERT_GT(dupdate(o.data(), other), 0) << derrmsg();
  EXPECT_FALSE(dunchanged(d.f(), &mark));
  dclose(other);
}

TEST(FileMark, NothingIsUnchangedWithoutTheCaches) {
  dx::cache_enable(false);
  {
    DataFile d(shape());
    fill(d);
    FileMark mark;
    auto b = record(d, 40, "");
    ASSERT_GT(dfindk(b.data(), d.f()), 0);
    (void)dunchanged(d.f(), &mark);
    EXPECT_FALSE(dunchanged(d.f(), &mark));
  }
  dx::cache_enable(true);
}

TEST(FileMark, NothingIsUnchangedForOtherAccessMethods) {
  Shape s = shape();
  s.method = kSequential;
  s.indexes.clear();
  DataFile d(s);
  ASSERT_GT(dinsert(record(d, 2, "two").data(), d.f()), 0) << derrmsg();
  FileMark mark;
  auto b = d.buffer();
  ASSERT_GT(dfind(b.data(), d.f()), 0);
  (void)dunchanged(d.f(), &mark);
  EXPECT_FALSE(dunchanged(d.f(), &mark));
  EXPECT_FALSE(dunchanged(nullptr, &mark));
}

}  // namespace
}  // namespace file_mark_test
