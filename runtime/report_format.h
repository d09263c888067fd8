// report_format: the layout of a compiled report file, written once here and
// read by the loader and by zasm's writer and reader. All integers are
// little-endian; 16-bit fields are signed. The parts follow each other with
// no padding:
//
//   part             size        contents
//   magic            2           kMagicCurrent (kMagicPrevious: old compiler)
//   code size        2           N, number of 16-bit code words
//   MAIN entry       2           code index of the main program's first statement
//   code             2 * N       code words
//   FILE count       2           F, then F entries of kFileEntryBytes
//   VAR count        2           V, then V entries of kVarEntryBytes
//   PROC count       2           P, then P entries of kProcEntryBytes
//   STRING count     2           S, then S strings: length L (2), L bytes,
//                                the last of them the terminating zero
//   CONSTANT count   2           K, then K binary64 numbers (8 each)
//
// Nothing after the constants is read.
//
// DO NOT CHANGE any constant here: they are embedded in compiled reports.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int16_t kMagicCurrent = 2256;   // 0x08D0
constexpr int16_t kMagicPrevious = 2257;  // 0x08D1

// FILE entry, 30 bytes.
constexpr int kFileEntryBytes = 30;
constexpr int kFileNameAt = 0;       // 16 bytes, zero-terminated name
constexpr int kFileReservedAt = 16;  // 4 bytes, ignored
constexpr int kFilePathAt = 20;      // string-table index of the path
constexpr int kFileFlagsAt = 22;     // 1 byte
constexpr int kFileReserved2At = 23; // 1 byte
constexpr int kFileVarLinkAt = 24;   // VAR index of the first field, -1 if none
constexpr int kFileReserved3At = 26; // 2 words

// VAR entry, 34 bytes.
constexpr int kVarEntryBytes = 34;
constexpr int kVarNameAt = 0;        // 16 bytes
constexpr int kVarLinkAt = 16;       // next VAR of the same file, -1 at the end
constexpr int kVarFileAt = 18;       // owning FILE index
constexpr int kVarFlagsAt = 20;
constexpr int kVarTypeAt = 22;
constexpr int kVarLengthAt = 24;
constexpr int kVarEsizeAt = 26;
constexpr int kVarElementsAt = 28;
constexpr int kVarTotalAt = 30;      // VAR index totalled, negative if none
constexpr int kVarTotalSubAt = 32;

// PROC entry, 18 bytes.
constexpr int kProcEntryBytes = 18;
constexpr int kProcNameAt = 0;       // 16 bytes
constexpr int kProcStartAt = 16;     // code index

constexpr int kStoredNameBytes = 16;

inline int16_t get_le16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}
inline void put_le16(uint8_t* p, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}
inline double get_le_double(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void put_le_double(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}
