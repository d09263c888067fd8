// Tests of damaged and mis-sized directory files: records whose data part
// is not the entry's size, entries whose paths have no terminator, cut and
// scrambled files. Each is refused with an error and never read or written
// out of bounds.
#include <filesystem>
#include <random>

#include "directory_schemas.h"
#include "lib/db/dbfixture.h"

namespace {

using dbtest::DirectoryTest;

class DamagedDirectoryTest : public DirectoryTest {
 protected:
  // Replaces the text of an example schema's line that starts with `from`.
  static std::string edit(std::string schema, const std::string& from, const std::string& to) {
    size_t at = schema.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    size_t end = schema.find('\n', at);
    return schema.replace(at, end - at, to);
  }
};

struct SizeCase {
  const char* which;  // dbase or lfile
  const char* line;   // the field line to change
  const char* field;  // its replacement
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.which << ": " << c.field; }

class MisSizedTest : public DamagedDirectoryTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MisSizedTest, ADataPartOfAnotherSizeIsRefusedWith1006) {
  const SizeCase& c = GetParam();
  const std::string file = std::string(c.which) == "dbase" ? dbase_path() : lfile_path();
  std::string schema = edit(dbtest::example_schema(c.which), c.line, c.field);
  dbtest::create_file(file, schema);
  // Records of the wrong size, written through the library all the same.
  FileControlBlock* f = dopen(file.c_str(), "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  std::vector<uint8_t> record(f->record_length - f->data_offset, 0);
  std::memcpy(record.data(), "stock", 5);
  if (std::string(c.which) == "lfile") std::memcpy(record.data() + 32, "parts", 5);
  ASSERT_GT(dinsert(record.data(), f), 0) << derrmsg();
  dclose(f);
  derror();

  if (std::string(c.which) == "dbase") {
    EXPECT_EQ(dbfind("stock"), nullptr);
  } else {
    EXPECT_EQ(dlfind("stock", "parts"), nullptr);
  }
  EXPECT_EQ(derror(), derr::kBadDictionary);
  EXPECT_EQ(open_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MisSizedTest,
    ::testing::Values(SizeCase{"dbase", "field log", "field log string 70"},
                      SizeCase{"dbase", "field log", "field log string 72"},
                      SizeCase{"dbase", "field reserved", "field reserved string 1"},
                      SizeCase{"lfile", "field logged", "field logged boolean 2"},
                      SizeCase{"lfile", "field logged", "field other integer"},
                      SizeCase{"lfile", "field path", "field path string 70"}));

TEST_F(DamagedDirectoryTest, AnyDictionaryWithTheEntryLayoutWillDo) {
  // A sequential directory without an index file, found by scanning.
  std::string schema = edit(dbtest::example_schema("dbase"), "access", "access sequential");
  for (const char* ext : {"", ".d", ".i"}) std::filesystem::remove(dbase_path() + ext);
  dbtest::create_file(dbase_path(), schema);
  add_database(dbtest::database("one", "/d/one"));
  add_database(dbtest::database("two", "/d/two"));
  const DataBaseEntry* e = dbfind("two");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_STREQ(e->directory, "/d/two");
}

TEST_F(DamagedDirectoryTest, PathsWithoutTerminatorsAreRefused) {
  DataBaseEntry no_directory_end = dbtest::database("nodir", "");
  std::memset(no_directory_end.directory, 'd', sizeof no_directory_end.directory);
  DataBaseEntry no_log_end = dbtest::database("nolog", "/ok");
  std::memset(no_log_end.log_path, 'l', sizeof no_log_end.log_path);
  add_database(no_directory_end);
  add_database(no_log_end);
  add_database(dbtest::database("fine", "/ok"));
  LogicalFileEntry no_path_end = dbtest::logical("fine", "nopath", "");
  std::memset(no_path_end.path, 'p', sizeof no_path_end.path);
  add_logical(no_path_end);

  EXPECT_EQ(dbfind("nodir"), nullptr);
  EXPECT_EQ(derror(), derr::kBadDictionary);
  EXPECT_EQ(dbfind("nolog"), nullptr);
  EXPECT_EQ(derror(), derr::kBadDictionary);
  EXPECT_EQ(dlfind("fine", "nopath"), nullptr);
  EXPECT_EQ(derror(), derr::kBadDictionary);
  EXPECT_EQ(dlopen("fine~nopath", "r"), nullptr);
  EXPECT_EQ(derror(), derr::kBadDictionary);
  // The sound entry beside them is found.
  const DataBaseEntry* e = dbfind("fine");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_STREQ(e->directory, "/ok");
}

TEST_F(DamagedDirectoryTest, ACutDataFileLosesOnlyTheCutRecord) {
  add_database(dbtest::database("first", "/d/first"));
  add_database(dbtest::database("second", "/d/second"));
  std::filesystem::resize_file(dbase_path(), std::filesystem::file_size(dbase_path()) - 100);
  EXPECT_EQ(dbfind("second"), nullptr);
  EXPECT_EQ(derror(), derr::kDataBaseNotFound);
  const DataBaseEntry* e = dbfind("first");
  ASSERT_NE(e, nullptr) << derrmsg();
  EXPECT_STREQ(e->directory, "/d/first");
}

TEST_F(DamagedDirectoryTest, ADamagedDictionaryIsRefusedByTheOpen) {
  dbtest::write_bytes(dbase_path() + ".d", {1, 2, 3, 4, 5});
  EXPECT_EQ(dbfind("stock"), nullptr);
  const int code = derror();
  EXPECT_GE(code, derr::kFirstCode);
  EXPECT_LE(code, derr::kLastCode);
  EXPECT_EQ(open_count(), 0);
}

// Scrambled data and index files under the sound dictionaries: every
// lookup either finds an entry that is what it claims, or fails with a
// numbered error pending.
TEST_F(DamagedDirectoryTest, ScrambledFilesGiveAnEntryOrAnError) {
  add_sample();
  const std::vector<uint8_t> dbase = [&] {
    std::ifstream in(dbase_path(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  std::mt19937 rng(8);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> data = dbase;
    data.resize(rng() % (data.size() + 300));
    for (int i = 0; i < 20 && !data.empty(); ++i) data[rng() % data.size()] = static_cast<uint8_t>(rng());
    dbtest::write_bytes(dbase_path(), data);
    std::vector<uint8_t> index(rng() % 3 * 512);
    for (uint8_t& b : index) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0);
    dbtest::write_bytes(dbase_path() + ".i", index);
    dbreset();
    derror();
    for (const char* name : {"stock", "sales"}) {
      const DataBaseEntry* e = dbfind(name);
      if (e != nullptr) {
        EXPECT_STREQ(e->name, name);
        EXPECT_NE(std::memchr(e->directory, 0, sizeof e->directory), nullptr);
        EXPECT_NE(std::memchr(e->log_path, 0, sizeof e->log_path), nullptr);
      } else {
        const int code = derror();
        EXPECT_GE(code, derr::kFirstCode) << "round " << round;
        EXPECT_LE(code, derr::kLastCode) << "round " << round;
      }
    }
    EXPECT_EQ(open_count(), 0);
  }
}

}  // namespace

namespace {

// The fuzz target reads its directory files under copies of the example
// schemas; they must make the same dictionaries.
TEST(DirectorySchemas, TheFuzzTargetsDictionariesAreTheExamples) {
  auto encoded = [](const std::string& text) {
    zdb::Schema s;
    std::string error;
    EXPECT_TRUE(zdb::parse_schema(text, s, error)) << error;
    return zdb::encode_dictionary(s.dict);
  };
  EXPECT_EQ(encoded(fuzz::kDbaseSchema), encoded(dbtest::example_schema("dbase")));
  EXPECT_EQ(encoded(fuzz::kLfileSchema), encoded(dbtest::example_schema("lfile")));
}

}  // namespace

namespace {

using dbtest::DirectoryTest;

// Each open, read and size query of a lookup fails in turn: the lookup then
// fails with a numbered error and keeps no half-read entry, and the next
// lookup, without the fault, finds the entry.
class DirectoryFaultTest : public DirectoryTest {};

TEST_F(DirectoryFaultTest, EveryFailingFileOperationFailsTheLookupCleanly) {
  add_sample();
  for (sys::FileOp op : {sys::FileOp::Open, sys::FileOp::Read, sys::FileOp::Size}) {
    sys::file_fault_reset();
    dbreset();
    ASSERT_NE(dlfind("stock", "orders"), nullptr) << derrmsg();
    const long calls = sys::file_op_count(op);
    ASSERT_GT(calls, 0);
    for (long nth = 1; nth <= calls; ++nth) {
      sys::file_fault_reset();
      dbreset();
      derror();
      sys::file_fault(op, nth, EIO);
      const LogicalFileEntry* e = dlfind("stock", "orders");
      sys::file_fault_reset();
      if (e != nullptr) {
        // The failed call was one whose failure the library mends.
        EXPECT_STREQ(e->path, "orders/current");
      } else {
        const int code = derror();
        EXPECT_GE(code, derr::kFirstCode) << static_cast<int>(op) << " " << nth;
        EXPECT_LE(code, derr::kLastCode) << static_cast<int>(op) << " " << nth;
      }
      EXPECT_EQ(open_count(), 0);
      const LogicalFileEntry* again = dlfind("stock", "orders");
      ASSERT_NE(again, nullptr) << derrmsg();
      EXPECT_STREQ(again->path, "orders/current");
    }
  }
}

}  // namespace
