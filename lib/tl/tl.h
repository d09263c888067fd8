// tl: the transaction log. Changes to data files opened by logical name
// whose logical file entry has the log flag set, and that were opened for
// writing, are appended to the data base's log file: a record when the file
// is opened, before images of updated and deleted records, after images of
// inserted and updated records, and a record when the file is closed. The
// library only appends to the log. One process writes to at most one log.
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

int tlopen(const char* path);
int tlfile(FileControlBlock* file, int record_type);
int tlimage(FileControlBlock* file, int operation, int record_type);
