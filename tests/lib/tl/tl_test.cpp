// tl_test: what logged inserts, updates, deletes, opens and closes write to
// the transaction log, byte for byte, and how tlopen and the writers refuse.
#include <cerrno>
#include <filesystem>

#include "d/d.h"
#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tlfixture.h"

namespace {

using namespace tltest;

class TlTest : public LogDir {};

TEST_F(TlTest, FirstChangeToAnEmptyLogWritesTheFirstWordsTheRunStartAndTheImage) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  Bytes rec = record("A00001", 7, "first");
  ASSERT_EQ(dinsert(rec.data(), f), 1) << derrmsg();
  // The expected image reads as type 6, operation 13, file identity 1, record 1, then the 18 data
  // bytes. Opening the file added no record of its own, so the run start directly precedes the
  // image.
  EXPECT_EQ(log_bytes(), cat({kMagic, run_start(), image(6, 13, 1, 1, rec)}));
}

TEST_F(TlTest, EachKindOfRecordHasItsExactBytes) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  f->database_name = "sales";
  f->logical_name = std::string(40, 'L');  // cut to its 32 bytes
  // The opened record is written by this explicit call, after both names are set, because it
  // carries them: the base name at byte 0 of its block, the logical name at byte 32 and the
  // identity at byte 68.
  ASSERT_EQ(tlfile(f, kLogFileOpened), 1) << derrmsg();
  Bytes a = record("A00001", 7, "first"), b = record("B00002", 9, "second");
  Bytes a2 = record("A00001", 300, "changed");
  ASSERT_EQ(dinsert(a.data(), f), 1);
  ASSERT_EQ(dinsert(b.data(), f), 2);
  Bytes buf(kDataBytes);
  // dupdate and ddelete take no record number; they act on the current record, which this dget
  // sets.
  ASSERT_EQ(dget(buf.data(), 1, f), 1);
  ASSERT_EQ(dupdate(a2.data(), f), 1) << derrmsg();
  ASSERT_EQ(dget(buf.data(), 2, f), 2);
  ASSERT_EQ(ddelete(f), 2) << derrmsg();
  ASSERT_EQ(dclose(f), 1);
  // An insert logs one image, the new bytes (type 6). An update logs two under operation 23, the
  // old bytes (type 5) and then the new. A delete logs just the old bytes. The close record comes
  // from dclose.
  EXPECT_EQ(log_bytes(), cat({kMagic, run_start(), opened("sales", std::string(32, 'L'), 1),
                              image(6, 13, 1, 1, a), image(6, 13, 1, 2, b),
                              image(5, 23, 1, 1, a), image(6, 23, 1, 1, a2),
                              image(5, 3, 1, 2, b), closed(1)}));
}

TEST_F(TlTest, OneRunStartPerRunAndOneIdentityPerFile) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  std::string other = make_file("other", kIndexedSchema);
  FileControlBlock* g = dopen(other.c_str(), "u");
  ASSERT_NE(g, nullptr);
  g->log_flag = 1;
  Bytes a = record("A00001", 1, "a"), b = record("B00001", 2, "b");
  ASSERT_EQ(dinsert(a.data(), f), 1);
  ASSERT_EQ(dinsert(b.data(), g), 1);
  ASSERT_EQ(dinsert(b.data(), f), 2);
  // The two files' changes are interleaved in call order and told apart by identity, 1 for f and 2
  // for g. Record numbers count per file, so both first inserts are record 1.
  Bytes first_run = cat({kMagic, run_start(), image(6, 13, 1, 1, a), image(6, 13, 2, 1, b), image(6, 13, 1, 2, b)});
  EXPECT_EQ(log_bytes(), first_run);
  ASSERT_EQ(dclose(f), 1);
  ASSERT_EQ(dclose(g), 1);

  // A new run appends its own run start after what is there.
  tlreset();
  // Fixed again after tlreset, as in SetUp, because the expected headers carry kTime.
  tlfixtime(kTime);
  ASSERT_EQ(tlopen(log_path().c_str()), 1);
  f = dopen(path("stock").c_str(), "u");
  ASSERT_NE(f, nullptr);
  f->log_flag = 1;
  Bytes c = record("C00001", 3, "c");
  ASSERT_EQ(dinsert(c.data(), f), 3);
  // The close records belong to the first run, since both files were closed before tlreset. In the
  // new run identities start from 1 again, while the record number goes on to 3 because the data
  // file kept its two records.
  EXPECT_EQ(log_bytes(), cat({first_run, closed(1), closed(2), run_start(), image(6, 13, 1, 3, c)}));
}

TEST_F(TlTest, SecondDifferentLogIsRefusedAndTheSameOneAccepted) {
  write_bytes(log_path(), {});
  write_bytes(path("other.log"), {});
  ASSERT_EQ(tlopen(log_path().c_str()), 1);
  EXPECT_EQ(tlopen(log_path().c_str()), 1);
  EXPECT_EQ(derror(), 0);
  EXPECT_EQ(tlopen(path("other.log").c_str()), 0);
  // The refusal concerns a second path while one log is open; opening the same path twice
  // succeeded above and left no error code.
  EXPECT_EQ(derror(), derr::kMultipleLogs);
  EXPECT_STREQ(derrmsg(), "multiple log files not allowed");
}

TEST_F(TlTest, MissingLogIsNotCreated) {
  EXPECT_EQ(tlopen(log_path().c_str()), 0);
  EXPECT_EQ(derror(), derr::kCantOpen);
  // The message holds at most the first 40 characters of the path, followed by the system's text
  // for ENOENT.
  EXPECT_EQ(std::string(derrmsg()), "can't open `" + log_path().substr(0, 40) + "' [No such file or directory]");
  EXPECT_FALSE(std::filesystem::exists(log_path()));
}

TEST_F(TlTest, ChangeWithoutAnOpenLogFailsWith1041AndChangesNothing) {
  // The reuse file gets its (empty) control record before the log is
  // written: it holds no record and no chain.
  for (const char* schema : {kIndexedSchema, kSequentialSchema}) {
    SCOPED_TRACE(schema);
    std::string p = make_file("stock", schema);
    FileControlBlock* f = dopen(p.c_str(), "u");
    ASSERT_NE(f, nullptr);
    // The log flag is set although tlopen was not called, so the insert gets as far as the log and
    // fails there.
    f->log_flag = 1;
    Bytes a = record("A00001", 1, "a");
    EXPECT_EQ(dinsert(a.data(), f), -1);
    EXPECT_EQ(derror(), derr::kLogSeekError);
    EXPECT_STREQ(derrmsg(), "transaction log file seek error [Bad file descriptor]");
    EXPECT_EQ(tlfile(f, kLogFileOpened), 0);
    EXPECT_EQ(derror(), derr::kLogSeekError);
    ASSERT_EQ(dclose(f), 1);
    // Reopened so that the checks see what the failed insert left in the file and its index, not
    // the state of the old control block.
    f = dopen(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dnrec(f), 0);
    Bytes k = record("A00001", 0, "");
    EXPECT_EQ(dfindk(k.data(), f), -1);  // no index entry left behind
    EXPECT_EQ(derror(), derr::kNotFound);
    ASSERT_EQ(dclose(f), 1);
  }
}

TEST_F(TlTest, UpdateRefusedForAKeyChangeLogsOnlyTheBeforeImage) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  Bytes a = record("A00001", 1, "a");
  ASSERT_EQ(dinsert(a.data(), f), 1);
  Bytes moved = record("Z00001", 1, "a");
  // No dget is needed: the insert left record 1 current. The before image is logged ahead of the
  // key check, so it stays in the log although the update is refused and no after image follows.
  EXPECT_EQ(dupdate(moved.data(), f), -1);
  EXPECT_EQ(derror(), derr::kKeyChange);
  EXPECT_EQ(log_bytes(), cat({kMagic, run_start(), image(6, 13, 1, 1, a), image(5, 23, 1, 1, a)}));
}

TEST_F(TlTest, FilesOpenedForReadingOrNotLoggedWriteNothing) {
  // Two separate reasons to stay silent: here the log flag is set but the mode is r; below the
  // mode is u but the fresh control block has no flag set. In the second case tlfile still returns
  // 1, as having nothing to log is no failure.
  FileControlBlock* f = open_logged(kIndexedSchema, "r");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(dclose(f), 1);
  EXPECT_EQ(log_bytes(), Bytes{});
  f = dopen(path("stock").c_str(), "u");
  ASSERT_NE(f, nullptr);
  Bytes a = record("A00001", 1, "a");
  ASSERT_EQ(dinsert(a.data(), f), 1);
  ASSERT_EQ(tlfile(f, kLogFileOpened), 1);
  ASSERT_EQ(dclose(f), 1);
  EXPECT_EQ(log_bytes(), Bytes{});
}

TEST_F(TlTest, WritersCheckTheirFile) {
  // Opens the log first, so that the refusals below are due to the stray control block and not to
  // a log that is not open.
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(dclose(f), 1);
  FileControlBlock stray;
  EXPECT_EQ(tlimage(&stray, kLogOpInsert, kLogAfterImage), 0);
  EXPECT_EQ(derror(), derr::kNotOpen);
  EXPECT_EQ(tlfile(&stray, kLogFileOpened), 0);
  EXPECT_EQ(derror(), derr::kNotOpen);
}

TEST_F(TlTest, AppendsToALogOthersWroteBefore) {
  // A log that already holds a run: the first words are not written again.
  Bytes before = cat({kMagic, run_start(), closed(9)});
  write_bytes(log_path(), before);
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  Bytes a = record("A00001", 1, "a");
  ASSERT_EQ(dinsert(a.data(), f), 1);
  // Identities are per run: the 9 used by the earlier run does not influence this one, which
  // starts at 1.
  EXPECT_EQ(log_bytes(), cat({before, run_start(), image(6, 13, 1, 1, a)}));
}

TEST_F(TlTest, ChangeUndoneAfterItsLogRecordsTakesThemOutAgain) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  Bytes a = record("A00001", 1, "a"), b = record("B00001", 2, "b");
  ASSERT_EQ(dinsert(a.data(), f), 1);
  const Bytes logged = log_bytes();
  // The log's write is the first, the data file's the second (the index
  // cache writes back).
  sys::file_fault(sys::FileOp::Write, 2, ENOSPC);
  EXPECT_EQ(dinsert(b.data(), f), -1);
  EXPECT_EQ(derror(), derr::kIoError);
  sys::file_fault_reset();
  EXPECT_EQ(log_bytes(), logged);
  // The retry gets record number 2, the one the undone insert had taken. No second run start is
  // expected, because the one from the first insert is still in the log.
  ASSERT_EQ(dinsert(b.data(), f), 2) << derrmsg();
  EXPECT_EQ(log_bytes(), cat({logged, image(6, 13, 1, 2, b)}));
}

TEST_F(TlTest, RunStartCutOffWithAFailedRecordIsWrittenAgain) {
  FileControlBlock* f = open_logged();
  ASSERT_NE(f, nullptr);
  Bytes a = record("A00001", 1, "a");
  // The sync comes after the bytes are written, so the failure has to cut off the first words, the
  // run start and the image together, back to an empty log. The retry must then write all three,
  // or its image would stand in a log without a run start.
  sys::file_fault(sys::FileOp::Sync, 1, EIO);
  EXPECT_EQ(dinsert(a.data(), f), -1);
  EXPECT_EQ(derror(), derr::kLogWriteError);
  EXPECT_STREQ(derrmsg(), "transaction log file write error [Input/output error]");
  sys::file_fault_reset();
  EXPECT_EQ(log_bytes(), Bytes{});
  ASSERT_EQ(dinsert(a.data(), f), 1) << derrmsg();
  EXPECT_EQ(log_bytes(), cat({kMagic, run_start(), image(6, 13, 1, 1, a)}));
}

}  // namespace
