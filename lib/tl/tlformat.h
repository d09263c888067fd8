// tlformat: the layout of a transaction log file, written once here and
// used by the log writer (lib/tl) and by the log reader (zdb log).
//
// A log file is the two words kLogMagic1 and kLogMagic2 (bytes C8 08 2C 01)
// followed by items, each a 16-bit length n and n bytes. All numbers are
// little-endian. DO NOT CHANGE any value here: stored in log files.
//
// Records, each a run of items in this order:
//
// | Record       | Items                                                   |
// |--------------|---------------------------------------------------------|
// | run start    | header (type 14); 24-byte run-start block; user name    |
// | file opened  | header (type 7); 72-byte file block; an empty item      |
// | before image | header (type 5); image block; the record's data part    |
// | after image  | header (type 6); image block; the record's data part    |
// | file closed  | header (type 8); image block (record 0); an empty item  |
//
// Header item (8 bytes):
//
// | Offset | Width | Meaning                                  |
// |--------|-------|------------------------------------------|
// | 0      | 8     | record type                              |
// | 1      | 8     | 0                                        |
// | 2      | 32    | time of writing, seconds since 1970 UTC  |
// | 6      | 16    | 0                                        |
//
// Image block (10 bytes):
//
// | Offset | Width | Meaning                                  |
// |--------|-------|------------------------------------------|
// | 0      | 8     | operation (kLogOp...)                    |
// | 1      | 8     | 0                                        |
// | 2      | 32    | file identity                            |
// | 6      | 32    | record number, signed (0 for close)      |
//
// File block of the file-opened record (72 bytes):
//
// | Offset | Width    | Meaning                                  |
// |--------|----------|------------------------------------------|
// | 0      | 32 bytes | data base name, zero-padded              |
// | 32     | 32 bytes | logical file name, zero-padded           |
// | 64     | 32       | 0                                        |
// | 68     | 32       | file identity                            |
#pragma once

#include <cstddef>
#include <cstdint>

#include "tl/tl.h"

namespace tlf {

inline constexpr size_t kMagicBytes = 4;
inline constexpr size_t kLengthBytes = 2;  // the length word of an item

inline constexpr size_t kHeaderBytes = 8;
inline constexpr size_t kHeaderType = 0;
inline constexpr size_t kHeaderTime = 2;

inline constexpr size_t kImageBytes = 10;
inline constexpr size_t kImageOperation = 0;
inline constexpr size_t kImageFile = 2;
inline constexpr size_t kImageRecord = 6;

inline constexpr size_t kRunStartBytes = 24;

inline constexpr size_t kFileBlockBytes = 72;
inline constexpr size_t kNameBytes = 32;
inline constexpr size_t kFileBase = 0;
inline constexpr size_t kFileLogical = 32;
inline constexpr size_t kFileReserved = 64;
inline constexpr size_t kFileIdentity = 68;

// The longest item: its length is one 16-bit word.
inline constexpr size_t kItemMax = 0xFFFF;

inline void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace tlf
