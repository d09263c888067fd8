// tl: the transaction log. Changes to data files opened by logical name
// whose logical file entry has the log flag set, and that were opened for
// writing, are appended to the data base's log file: a record when the file
// is opened, before images of updated and deleted records, after images of
// inserted and updated records, and a record when the file is closed. The
// library only appends to the log. One process writes to at most one log.
// tlformat.h gives the file's layout.
//
// Each record is written to the end of the log in one write and then
// synced, so that the log's new length is on disk before the data file
// changes; a record whose write or sync fails is cut off again, so the log
// never holds half a record.
//
// Routines return 1 on success and 0 with an error recorded (derror.h).
#pragma once

#include <cstdint>

struct FileControlBlock;

// Record types. DO NOT CHANGE: stored in log files.
inline constexpr int kLogBeforeImage = 5;
inline constexpr int kLogAfterImage = 6;
inline constexpr int kLogFileOpened = 7;
inline constexpr int kLogFileClosed = 8;
inline constexpr int kLogRunStart = 14;

// Operations of an image block. DO NOT CHANGE: stored in log files.
inline constexpr int kLogOpClose = 2;
inline constexpr int kLogOpDelete = 3;
inline constexpr int kLogOpInsert = 13;
inline constexpr int kLogOpUpdate = 23;

// The two words that begin every log file.
inline constexpr uint16_t kLogMagic1 = 2248;
inline constexpr uint16_t kLogMagic2 = 300;

// Opens the log file at path for appending; it is not created when
// missing (1002). A second, different path in one run gives 1039; the same
// path again while the log is open succeeds at once.
int tlopen(const char* path);

// Writes the file-opened record of a data file whose log_flag is set
// (nothing, and success, when it is not). record_type: kLogFileOpened.
int tlfile(FileControlBlock* file, int record_type);

// Writes an image record of a data file whose log_flag is set: a before
// or after image (kLogBeforeImage, kLogAfterImage) of the record buffer's
// data part under the current record number, or the file-closed record
// (kLogFileClosed, operation kLogOpClose). Nothing, and success, when the
// file's log_flag is 0.
int tlimage(FileControlBlock* file, int operation, int record_type);

// The steps of writing one record, in this order: tllock finds the end of
// the log (1041 when it cannot, or when no log is open) and starts the
// record, with the file's first words when the log is empty; tlhead adds
// the run-start record when this run has not written it yet, then the
// record's header; tlsize adds an item's length word (the item's bytes
// follow it); tlunlock writes the record and syncs the log (1040 when
// either fails, and the record is cut off again). Each returns 1 or 0.
int tllock();
int tlhead(int record_type);
int tlsize(int length);
int tlunlock();

// The log's present length, to give to tlrewind; -1 with 1041 when no log
// is open or the length cannot be read.
int64_t tlmark();
// Cuts the log back to a length tlmark gave, taking out the records of a
// change that was then undone. Nothing for a mark of -1.
void tlrewind(int64_t mark);

// Test seams. tlreset closes the log and forgets its path, the run-start
// record and the file identities given out, as at the start of a run (the
// identities then count from 1, without the process number).
// tlfixtime makes headers carry the given time (seconds since 1970 UTC);
// -1 returns to the clock.
void tlreset();
void tlfixtime(int64_t seconds);
