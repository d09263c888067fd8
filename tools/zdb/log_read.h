// log_read: the reader of transaction log files (the layout is in
// tl/tlformat.h): parses a log into its records, refusing a damaged one,
// prints the records in the text form of `zdb log` (docs/zdb.md), and
// encodes records back into log bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zdb {

// One record of a log. Every record ends with an item of its own ("data"):
// the user name of a run start, the empty item of a file-opened or
// file-closed record, the data part of a before or after image.
struct LogRecord {
  int type = 0;                 // kLogRunStart, kLogFileOpened, ...
  uint32_t time = 0;            // seconds since 1970 UTC
  std::vector<uint8_t> run_block;  // run start: its 24-byte block
  std::string base;             // file opened: data base name (no padding)
  std::string logical;          // file opened: logical file name (no padding)
  int operation = 0;            // images and file closed
  uint32_t identity = 0;        // file opened, images and file closed
  int32_t record = 0;           // images and file closed
  std::vector<uint8_t> data;    // the record's last item
};

struct Log {
  bool magic = false;           // the first words are there (false: empty file)
  std::vector<LogRecord> records;
};

// Parses log bytes. False with a one-line reason in error ("record at
// byte N: ...") for a damaged log: wrong first words, an item running past
// the end, a record cut short, a header other than 8 bytes, an unknown
// record type, a block of the wrong size, reserved bytes not zero, or a
// log whose first record is not a run start. An empty file is an empty log.
bool parse_log(const uint8_t* bytes, size_t size, Log& out, std::string& error);

// The bytes of a log: parse_log of them gives the same records.
std::vector<uint8_t> encode_log(const Log& log);

// The text form: one line per record.
std::string print_log(const Log& log);

}  // namespace zdb
