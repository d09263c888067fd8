// Tests of reads through maps: a file opened for reading and locked is read
// in place (dx/dxmap.h) rather than through read calls. Each case is a
// script of finds through a file opened for reading, with changes made in
// between through a second open of the same file that updates it, run
// twice: with the reader's lock taken, where the reads go through the maps,
// and without it, where they go through the caches alone. Both runs must
// find the same records, report the same errors and leave the same current
// record and cursor.
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "dx/dxmap.h"
#include "dx/dxnode.h"
#include "recfixture.h"

namespace mapped_reads {
namespace {

using rectest::DataFile;
using rectest::Shape;

// A long primary key (index 0), a 20-byte name (index 1) and a 2-byte
// group with many equal keys (index 2); records are reused once deleted.
Shape shape() { return rectest::id_name_group_reused(); }

using rectest::name_of;

std::vector<uint8_t> record(DataFile& d, int32_t id, int16_t group) { return rectest::id_name_group_record(d, id, group); }

enum class Op {
  Key,       // reader: dfindk of id a
  Name,      // reader: dfindm by index 1 of the name of id a
  Group,     // reader: dfindm by index 2 of group a
  NextSame,  // reader: dfindnm
  NotLess,   // reader: dfindi by index 2 from group a
  Next,      // reader: dfindni
  First,     // reader: dfindfi of index a
  Get,       // reader: dget of record a
  Insert,    // writer: dinsert of id a in group b
  Grow,      // writer: dinsert of ids a to a + 398 by twos in group b
  Delete,    // writer: dfindk of id a, then ddelete
  Regroup,   // writer: dfindk of id a, then dupdate into group b
  Failed,    // writer: dinsert of id a whose record write fails (undone)
  Unlock,    // reader: dunlockf
  Lock,      // reader: dlockf (in the locked run only)
  Reopen,    // reader: dclose and dopen, locked again in the locked run
};

struct Step {
  Op op;
  int32_t a = 0;
  int16_t b = 0;
  int times = 1;
};

// 90 records: ids 2, 4, ... 180 in three groups.
void fill(DataFile& d) {
  for (int32_t id = 2; id <= 180; id += 2)
    ASSERT_GT(dinsert(record(d, id, static_cast<int16_t>(id % 3)).data(), d.f()), 0) << derrmsg();
}

std::string cursor_of(FileControlBlock* f) {
  std::ostringstream s;
  s << f->cursor_block << "." << f->cursor_position << " [";
  if (f->cursor_block != 0 && f->cursor_position >= 0 && f->cursor_position < f->node_capacity) {
    const uint8_t* e = dx::Node{f->node_buffer.data(), f->node_capacity, f->entry_size}.entry(f->cursor_position);
    for (int i = 0; i < f->entry_size; ++i) s << static_cast<int>(e[i]) << ",";
  }
  s << "]";
  return s.str();
}

bool mapped(FileControlBlock* f) { return dx::file_map(f->data_handle) != nullptr; }

FileControlBlock* open_reader(const DataFile& d, bool locked) {
  FileControlBlock* r = dopen(d.path().c_str(), "r");
  EXPECT_NE(r, nullptr) << derrmsg();
  if (r != nullptr && locked) {
    EXPECT_EQ(dlockf(r), 1) << derrmsg();
  }
  return r;
}

// Runs the script with a reader of the file (locked or not) beside the
// fixture's open for update, and writes down each step's result, error,
// the reader's current record, cursor and the record found. *mapped_steps
// counts the reader's steps taken while its files were mapped.
std::string run(DataFile& d, const std::vector<Step>& script, bool locked, int* mapped_steps, bool* mapped_at_end) {
  std::ostringstream log;
  // The index written out and dropped from the cache: the reader's walks
  // meet only the file's bytes until the writer changes the index.
  EXPECT_EQ(dx::index_cache().flush(-1), 1);
  dx::index_cache().forget(d.f()->index_handle);
  FileControlBlock* r = open_reader(d, locked);
  if (r == nullptr) return "";
  for (const Step& s : script) {
    for (int n = 0; n < s.times; ++n) {
      auto b = d.buffer();
      FileControlBlock* w = d.f();
      int32_t got = 0;
      bool reader = true;
      switch (s.op) {
        case Op::Key:
          b = record(d, s.a, 0);
          got = dfindk(b.data(), r);
          break;
        case Op::Name:
          dseti(1, r);
          b = record(d, s.a, 0);
          got = dfindm(b.data(), r);
          break;
        case Op::Group:
          dseti(2, r);
          b = record(d, 0, static_cast<int16_t>(s.a));
          got = dfindm(b.data(), r);
          break;
        case Op::NextSame: got = dfindnm(b.data(), r); break;
        case Op::NotLess:
          dseti(2, r);
          b = record(d, 0, static_cast<int16_t>(s.a));
          got = dfindi(b.data(), r);
          break;
        case Op::Next: got = dfindni(b.data(), r); break;
        case Op::First:
          dseti(s.a, r);
          got = dfindfi(b.data(), r);
          break;
        case Op::Get: got = dget(b.data(), s.a, r); break;
        case Op::Insert:
          reader = false;
          got = dinsert(record(d, s.a, s.b).data(), w);
          break;
        case Op::Grow:
          reader = false;
          for (int32_t id = s.a; id < s.a + 400; id += 2) got = dinsert(record(d, id, s.b).data(), w);
          break;
        case Op::Delete:
          reader = false;
          b = record(d, s.a, 0);
          got = dfindk(b.data(), w) > 0 ? ddelete(w) : -2;
          break;
        case Op::Regroup:
          reader = false;
          b = record(d, s.a, 0);
          if (dfindk(b.data(), w) > 0) {
            rectest::put_int(b, d.offset_of(3), s.b);
            got = dupdate(b.data(), w);
          } else {
            got = -2;
          }
          break;
        case Op::Failed:
          reader = false;
          sys::file_fault(sys::FileOp::Write, 1, ENOSPC);
          got = dinsert(record(d, s.a, 1).data(), w);
          sys::file_fault(sys::FileOp::Write, 0, 0);
          break;
        case Op::Unlock: got = dunlockf(r); break;
        case Op::Lock: got = locked ? dlockf(r) : 1; break;
        case Op::Reopen:
          dclose(r);
          r = open_reader(d, locked);
          if (r == nullptr) return log.str();
          break;
      }
      const int err = derror();
      if (reader && mapped(r)) ++*mapped_steps;
      log << static_cast<int>(s.op) << ":" << s.a << " r " << got << " e " << err << " cur " << r->current_record
          << "/" << r->current_flag << " at " << cursor_of(r) << " ";
      if (reader && got > 0)
        for (uint8_t c : b) log << static_cast<int>(c) << ".";
      log << "\n";
    }
  }
  *mapped_at_end = mapped(r) && dx::file_map(r->index_handle) != nullptr;
  dclose(r);
  return log.str();
}

struct Case {
  const char* what;
  std::vector<Step> script;
  bool mapped_at_end;  // the reader's files are still mapped after the script
};

const Case kCases[] = {
    {"finds by every index", {{Op::Key, 40, 0, 2}, {Op::Key, 41}, {Op::Name, 60}, {Op::Group, 1}, {Op::NextSame, 0, 0, 5},
                              {Op::NotLess, 2}, {Op::Next, 0, 0, 40}, {Op::First, 1}, {Op::Next, 0, 0, 3}, {Op::Get, 7},
                              {Op::Get, 91}, {Op::Key, 999}}, true},
    {"records inserted, deleted and moved by the writer",
     {{Op::Group, 1, 0, 2}, {Op::Insert, 301, 1}, {Op::Group, 1}, {Op::NextSame, 0, 0, 3}, {Op::Key, 301},
      {Op::Delete, 4}, {Op::Key, 4}, {Op::Group, 1}, {Op::Regroup, 6, 1}, {Op::Group, 0}, {Op::NextSame, 0, 0, 31},
      {Op::Insert, 4, 2}, {Op::Key, 4}, {Op::Get, 2}}, true},
    {"the file grows past its maps",
     {{Op::Key, 100}, {Op::Grow, 1001, 2}, {Op::Key, 1001}, {Op::Key, 1399}, {Op::Key, 100}, {Op::Group, 2},
      {Op::NextSame, 0, 0, 60}, {Op::First, 0}, {Op::Next, 0, 0, 300}, {Op::Get, 280}, {Op::Get, 600}}, true},
    {"the leaves split under the reader's cursor",
     {{Op::NotLess, 0}, {Op::Next, 0, 0, 5}, {Op::Grow, 181, 0}, {Op::Next, 0, 0, 50}, {Op::Key, 181}, {Op::Key, 183}},
     true},
    {"a failed insert undone cuts the file back", {{Op::Key, 50}, {Op::Failed, 501}, {Op::Key, 501}, {Op::Key, 50},
                                                   {Op::Group, 2}, {Op::NextSame, 0, 0, 4}}, false},
    {"unlocked, locked again, opened again",
     {{Op::Key, 60}, {Op::Unlock}, {Op::Key, 62}, {Op::Insert, 61, 1}, {Op::Lock}, {Op::Key, 61}, {Op::Name, 61},
      {Op::Reopen}, {Op::Key, 61}, {Op::Group, 1}, {Op::NextSame, 0, 0, 3}}, true},
};

TEST(MappedReads, SameRecordsAndCursorAsReadsThroughTheCaches) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string through_maps, through_caches;
    int mapped_steps = 0, none = 0;
    bool at_end = false, unlocked_at_end = false;
    {
      DataFile d(shape());
      fill(d);
      through_maps = run(d, c.script, true, &mapped_steps, &at_end);
      EXPECT_TRUE(d.check().empty());
    }
    {
      DataFile d(shape());
      fill(d);
      through_caches = run(d, c.script, false, &none, &unlocked_at_end);
    }
    EXPECT_EQ(at_end, c.mapped_at_end);
    EXPECT_FALSE(unlocked_at_end);
    EXPECT_EQ(through_maps, through_caches);
    EXPECT_GT(mapped_steps, 0);  // the maps were read, not only the caches
    EXPECT_EQ(none, 0);
  }
}

// A locked reader reads without read calls; its maps end with the lock,
// and with the file's close.
TEST(MappedReads, ALockedReaderMakesNoReadCallsAndItsMapsEndWithTheLock) {
  DataFile d(shape());
  fill(d);
  FileControlBlock* w = d.f();
  ASSERT_EQ(dx::index_cache().flush(-1), 1);
  dx::index_cache().forget(w->index_handle);
  dx::record_cache().forget(w->data_handle);
  FileControlBlock* r = open_reader(d, true);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(mapped(r));
  ASSERT_NE(dx::file_map(r->index_handle), nullptr);
  const long reads = sys::file_op_count(sys::FileOp::Read);
  for (int32_t id = 2; id <= 180; id += 2) {
    auto b = record(d, id, 0);
    ASSERT_EQ(dfindk(b.data(), r) > 0, true) << id;
  }
  EXPECT_EQ(sys::file_op_count(sys::FileOp::Read), reads);
  const int data = r->data_handle, index = r->index_handle;
  ASSERT_EQ(dunlockf(r), 1);
  EXPECT_EQ(dx::file_map(data), nullptr);
  EXPECT_EQ(dx::file_map(index), nullptr);
  auto b = record(d, 40, 0);
  EXPECT_GT(dfindk(b.data(), r), 0);
  ASSERT_EQ(dlockf(r), 1);
  EXPECT_NE(dx::file_map(data), nullptr);
  dclose(r);
  dclose(w);  // the last open of the file: its handles close
  EXPECT_EQ(dx::file_map(data), nullptr);
  EXPECT_EQ(dx::file_map(index), nullptr);
  d.reopen("u");
}

// A damaged node is reported as a read through the caches reports it.
TEST(MappedReads, DamageIsReportedAsThroughTheCaches) {
  // Each damage is (byte offset within the root node, new 16-bit value):
  // a count past the capacity, a child past the file's end.
  const std::pair<int, int16_t> kDamage[] = {{0, 999}, {4, 0x7fff}, {0, -1}};
  for (const auto& [at, value] : kDamage) {
    SCOPED_TRACE(at);
    std::string seen[2];
    for (int locked = 0; locked < 2; ++locked) {
      DataFile d(shape());
      fill(d);
      ASSERT_EQ(dx::index_cache().flush(-1), 1);
      const int fd = d.f()->index_handle;
      dx::index_cache().forget(fd);
      uint8_t slot[4];
      ASSERT_EQ(sys::file_read_at(fd, slot, 4, 0), 4);
      const int32_t root = dx::get32(slot);
      uint8_t v[2];
      dx::put16(v, value);
      ASSERT_EQ(sys::file_write_at(fd, v, 2, static_cast<int64_t>(root) * dx::kBlockSize + at), 2);
      FileControlBlock* r = open_reader(d, locked == 1);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(locked == 1, dx::file_map(r->index_handle) != nullptr);
      dsetix(r, 0);
      for (int32_t id : {40, 2, 180, 41}) {
        uint8_t entry[8] = {};
        dx::put32(entry + 4, id);
        (void)derror();
        const int32_t got = dxloc(r, entry);
        std::string message = derrmsg();
        if (const size_t at_path = message.find(d.path()); at_path != std::string::npos)
          message.replace(at_path, d.path().size(), "F");
        seen[locked] += std::to_string(got) + " " + std::to_string(derror()) + " " + message + "\n";
      }
      dclose(r);
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[0].find(" 1028 "), std::string::npos) << seen[0];
  }
}

// A file opened to update it is never mapped, even locked.
TEST(MappedReads, AFileOpenedToUpdateIsReadThroughTheCaches) {
  DataFile d(shape());
  fill(d);
  ASSERT_EQ(dlockf(d.f()), 1);
  EXPECT_EQ(dx::file_map(d.f()->data_handle), nullptr);
  EXPECT_EQ(dx::file_map(d.f()->index_handle), nullptr);
}

}  // namespace
}  // namespace mapped_reads
