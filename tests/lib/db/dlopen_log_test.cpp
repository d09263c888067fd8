// Opens by logical name of files whose changes are logged: the file-opened
// record, the images of the changes and the file-closed record reach the
// data base's log; a log that is missing, not named or a second one fails
// the open and leaves no file open.
#include <filesystem>

#include "dbfixture.h"
#include "log_read.h"

namespace {

using dbtest::DirectoryTest;

class DlopenLogTest : public DirectoryTest {
 protected:
  // EXPECT is used because ASSERT needs a function returning void; after a parse error the caller
  // still gets the log, and its own checks go on from there.
  zdb::Log read_log(const std::string& file) {
    std::string bytes = dbtest::read_text(file);
    zdb::Log log;
    std::string error;
    EXPECT_TRUE(zdb::parse_log(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), log, error)) << error;
    return log;
  }
  // A record of the parts layout: code (4 characters) and qty.
  std::vector<uint8_t> part(FileControlBlock* f, const char* code, int16_t qty) {
    // Only the data part is built, without the data_offset bytes that precede it in a record. The
    // code is padded with blanks and must not exceed 4 characters, or it would run into qty, which
    // is stored low byte first: 300 becomes 2c 01.
    std::vector<uint8_t> b(f->record_length - f->data_offset, 0);
    std::memset(b.data(), ' ', 4);
    std::memcpy(b.data(), code, std::strlen(code));
    b[4] = static_cast<uint8_t>(qty & 0xff);
    b[5] = static_cast<uint8_t>((qty >> 8) & 0xff);
    return b;
  }
};

TEST_F(DlopenLogTest, ChangesToALoggedFileAreRecordedFromOpenToClose) {
  add_sample();
  // The time is fixed before the open so that the run-start and file-opened records carry it as
  // well.
  tlfixtime(1766437200);
  FileControlBlock* f = dlopen("sales~orders", "u");
  ASSERT_NE(f, nullptr) << derrmsg();
  auto a = part(f, "A1", 5);
  int32_t r = dinsert(a.data(), f);
  ASSERT_GT(r, 0) << derrmsg();
  auto b = part(f, "A1", 7);
  // The update applies to the record just inserted and keeps its number; the key A1 is unchanged,
  // only qty goes from 5 to 7.
  ASSERT_EQ(dupdate(b.data(), f), r) << derrmsg();
  ASSERT_GT(ddelete(f), 0) << derrmsg();
  ASSERT_EQ(dclose(f), 1);

  zdb::Log log = read_log(path("sales/journal"));
  EXPECT_TRUE(log.magic);
  struct Want { int type, operation; int32_t record; const std::vector<uint8_t>* data; };
  const std::vector<uint8_t> none;
  // An insert logs only an after image and a delete only a before image, while an update logs
  // both, the before image first. Each before image must equal the data last written: a for the
  // update, b for the delete.
  const Want want[] = {
      {kLogRunStart, 0, 0, &none},
      {kLogFileOpened, 0, 0, &none},
      {kLogAfterImage, kLogOpInsert, r, &a},
      {kLogBeforeImage, kLogOpUpdate, r, &a},
      {kLogAfterImage, kLogOpUpdate, r, &b},
      {kLogBeforeImage, kLogOpDelete, r, &b},
      {kLogFileClosed, kLogOpClose, 0, &none},
  };
  // This has to be an ASSERT, since the code below indexes log.records up to the size of want.
  ASSERT_EQ(log.records.size(), std::size(want)) << zdb::print_log(log);
  // The file-opened record ties this identity to the names sales and orders; the later records are
  // matched to the file by the identity alone.
  const uint32_t identity = log.records[1].identity;
  EXPECT_EQ(log.records[1].base, "sales");
  EXPECT_EQ(log.records[1].logical, "orders");
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const zdb::LogRecord& got = log.records[i];
    EXPECT_EQ(got.type, want[i].type);
    EXPECT_EQ(got.time, 1766437200u);
    // The run-start record is checked for type and time only, and the file-opened record for its
    // identity besides, so the zeros in the first two rows of want are not compared.
    if (i == 0) continue;
    EXPECT_EQ(got.identity, identity);
    if (i == 1) continue;
    EXPECT_EQ(got.operation, want[i].operation);
    EXPECT_EQ(got.record, want[i].record);
    EXPECT_EQ(got.data, *want[i].data);
  }
}

TEST_F(DlopenLogTest, ALoggedFileOfADataBaseWithoutALogIsNotOpenedForWriting) {
  add_sample();
  std::filesystem::create_directories(path("plain"));
  add_database(dbtest::database("plain", path("plain")));
  // The file is flagged as logged, but its data base entry has an empty log path, so there is
  // nowhere to record changes.
  add_logical(dbtest::logical("plain", "items", "items", 1));
  dbtest::create_file(path("plain/items"), dbtest::kPartsSchema);
  EXPECT_EQ(dlopen("plain~items", "u"), nullptr);
  EXPECT_EQ(derror(), derr::kLogSeekError);
  EXPECT_EQ(open_count(), 0);
  FileControlBlock* f = dlopen("plain~items", "r");  // reading logs nothing
  ASSERT_NE(f, nullptr) << derrmsg();
  EXPECT_EQ(dclose(f), 1);
}

TEST_F(DlopenLogTest, AMissingLogFailsTheOpenAndIsNotMade) {
  add_sample();
  // The log must exist before the open, which is why add_sample writes an empty journal.
  std::filesystem::remove(path("sales/journal"));
  EXPECT_EQ(dlopen("sales~orders", "u"), nullptr);
  EXPECT_EQ(derror(), derr::kCantOpen);
  EXPECT_EQ(open_count(), 0);
  EXPECT_FALSE(std::filesystem::exists(path("sales/journal")));
}

TEST_F(DlopenLogTest, ASecondDataBaseWithAnotherLogFailsWith1039) {
  add_sample();
  std::filesystem::create_directories(path("books"));
  add_database(dbtest::database("books", path("books"), path("books/journal")));
  add_logical(dbtest::logical("books", "ledger", "ledger", 1));
  dbtest::create_file(path("books/ledger"), dbtest::kPartsSchema);
  dbtest::write_bytes(path("books/journal"), {});
  // This file stays open, so the log of sales is in use when the second data base asks for its
  // own.
  FileControlBlock* first = dlopen("sales~orders", "u");
  ASSERT_NE(first, nullptr) << derrmsg();
  EXPECT_EQ(dlopen("books~ledger", "u"), nullptr);
  EXPECT_EQ(derror(), derr::kMultipleLogs);
  EXPECT_EQ(open_count(), 1);
  // The refused open leaves no trace in the other log, not even a run-start record, and the first
  // file can still be closed normally.
  EXPECT_EQ(std::filesystem::file_size(path("books/journal")), 0u);
  EXPECT_EQ(dclose(first), 1);
}

}  // namespace
