// derror: the database library's process-wide error record and its numbered
// messages. Every failing library routine records its failure here through
// dseterr (one place to put a breakpoint for the whole library); callers
// fetch and clear the pending code with derror and turn the record into text
// with derrmsg. The library itself never prints.
//
// Codes and system error numbers are kept apart: the code is always one of
// the numbered library errors below, and a system error number (errno) only
// ever travels in the detail value.
#pragma once

#include <cstdint>
#include <source_location>

namespace derr {

// The numbered library errors. DO NOT CHANGE the numbers: callers and stored
// logs rely on them.
inline constexpr int kNoControlBlocks = 1001;      // no available file control blocks
inline constexpr int kCantOpen = 1002;             // can't open `%s' [%s]
inline constexpr int kNoDictionary = 1003;         // can't find dictionary for `%s'
inline constexpr int kCantCreate = 1004;           // can't create `%s' [%s]
inline constexpr int kBadAccessMode = 1005;        // invalid file access mode `%s'
inline constexpr int kBadDictionary = 1006;        // invalid dictionary format
inline constexpr int kNoKeyListMemory = 1007;      // no memory for key lists
inline constexpr int kNotOpen = 1008;              // file not open
inline constexpr int kNotFound = 1009;             // record not found
inline constexpr int kNotForReading = 1010;        // `%s' not opened for reading
inline constexpr int kEof = 1011;                  // eof encountered
inline constexpr int kFileFull = 1012;             // file full
inline constexpr int kNotForWriting = 1013;        // `%s' not opened for writing
inline constexpr int kNoCurrentRecord = 1014;      // no current record
inline constexpr int kKeyChange = 1015;            // key change not allowed
inline constexpr int kRecordNotActive = 1016;      // record `%ld' not active
inline constexpr int kBadRecordNumber = 1017;      // invalid record number
inline constexpr int kIoError = 1018;              // i/o error on `%s' [%s]
inline constexpr int kNoFieldListSpace = 1019;     // no space for field list
inline constexpr int kFileBusy = 1020;             // file busy
inline constexpr int kCantMakeIndex = 1021;        // can't make index for `%s' [%s]
inline constexpr int kNoIndex = 1022;              // can't find index for `%s'
inline constexpr int kFieldNotInDictionary = 1023; // field `%s' is not in dictionary
inline constexpr int kNoOpenMemory = 1024;         // not enough memory to open file `%s'
inline constexpr int kPrimaryNotIndexed = 1025;    // primary key not indexed
inline constexpr int kBadIndexNumber = 1026;       // invalid index number
inline constexpr int kNotIndexed = 1027;           // file `%s' is not indexed
inline constexpr int kIndexInconsistent = 1028;    // file %s, index #%ld is inconsistent
inline constexpr int kEmptyFieldList = 1029;       // empty field list specified
inline constexpr int kNoFieldList = 1030;          // no field list specified
inline constexpr int kNoRecordBufferMemory = 1031; // no memory for record buffer
inline constexpr int kBeginningOfFile = 1032;      // beginning of file reached
inline constexpr int kSequenceCancelled = 1033;    // previous call cancelled sequence
inline constexpr int kDictionaryWrite = 1034;      // dictionary write not allowed
inline constexpr int kNoDictionaryMemory = 1035;   // not enough memory to open dictionary
inline constexpr int kDictionaryReadError = 1036;  // dictionary read error [%s]
inline constexpr int kNoDataBaseName = 1037;       // data base name not defined
inline constexpr int kLogicalNameNotFound = 1038;  // logical file name %s not found
inline constexpr int kMultipleLogs = 1039;         // multiple log files not allowed
inline constexpr int kLogWriteError = 1040;        // transaction log file write error [%s]
inline constexpr int kLogSeekError = 1041;         // transaction log file seek error [%s]
inline constexpr int kDataBaseNotFound = 1042;     // data base %s not found
inline constexpr int kLogicalNameFormat = 1043;    // logical file name %s has invalid format
inline constexpr int kLocalNameConflict = 1044;    // name conflict with local file %s and logical file
inline constexpr int kLockFailed = 1045;           // lock on file %s failed [%s]

inline constexpr int kFirstCode = 1001;
inline constexpr int kLastCode = 1045;

// The longest name kept with an error; longer names are cut to this many
// characters.
inline constexpr int kNameChars = 40;

}  // namespace derr

// The error record. Callers never read it directly: they use derror and
// derrmsg. derrsave hands out a copy of it, to be given back to derrrestore.
struct ErrorRecord {
  int16_t code = 0;                      // last error code, 0 before the first
  char name[derr::kNameChars + 1] = {};  // all zero when the error has no name
  int32_t detail = 0;                    // system error number, record or index number
  int16_t pending = 0;                   // 1 from dseterr until the next derror
};

// Records an error: the code (one of derr::k...), an optional name (a file,
// field, data base or logical name, or a mode text; nullptr for none; at most
// the first 40 characters are kept) and a detail value (a system error
// number for messages with a bracketed reason, a record or index number, or
// 0). Sets the pending flag. A later error overwrites the record.
void dseterr(int code, const char* name = nullptr, long detail = 0,
             std::source_location where = std::source_location::current());

// Returns 0 when no error is pending; otherwise lowers the pending flag and
// returns the code. The record itself is kept, so derrmsg still describes
// the same error afterwards.
int derror();

// The text of the recorded error ("unknown" for a code outside the table;
// "reason unknown" in place of a system reason that is 0, negative or has no
// text). Never fails and never touches the pending flag. The text is never
// cut; it lives in a static buffer that the next derrmsg call overwrites.
const char* derrmsg();

// For a routine that tries something it expects may fail and mends the
// failure itself: derrsave copies the record (pending flag included) before
// the attempt, and derrrestore puts that copy back once the failure is
// mended, so that a successful call leaves the record as its caller had it.
ErrorRecord derrsave();
void derrrestore(const ErrorRecord& saved);

// The system error number for an MS-DOS style operating-system error code
// (codes not in the table give ENXIO). Kept for callers that bring such
// codes from other systems; our own calls report errno values directly.
int dostoerrno(int os_code);

// Debug aid, outside the error record: where the last dseterr was called.
std::source_location derrwhere();
