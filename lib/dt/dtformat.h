// dtformat: the dictionary file layout, and the only code that encodes or
// decodes its records. The reader (dt_open) and our dictionary writer (zdb)
// both go through these functions.
//
// File: version word, then records, each preceded by a 16-bit length word
// giving the bytes that follow. All numbers little-endian.
//
//   order  item            content
//   1      version word    kDictionaryVersion
//   2      header record   at most kHeaderMax bytes (table below)
//   3      field records   header field count of them, kFieldRecord bytes each
//   4      index records   highest index + 1 of them, kIndexRecord bytes each
//
// Header record:
//   offset  width  meaning
//   0       i32    record count (hashed: slot count; others: a start value)
//   4       u16    record length, status byte included
//   6       u16    data offset: where the fields start in a record
//   8       u16    access method (1 sequential, 3 hashed, 5 indexed)
//   10      u16    hash function (hashed files)
//   12      u16    probe method (hashed files: 1 linear, 2 quadratic)
//   14      i16    highest index number (-1: no key)
//   16      u16    field count
//   18      u16    flags (bit 0: reuse deleted records, record 0 reserved)
//   20      ...    to the record's end: not interpreted
//
// Field record:
//   offset  width  meaning
//   0       16     name, zero-padded (15 characters significant)
//   16      u16    field number (its position, from 1)
//   18      u16    type code
//   20      u16    length of the whole field
//   22      u16    offset from the record's data offset
//   24      u16    element count
//   26      u16    element size
//   28      u8     flags: bit 0 key field, bit 1 indexed, bit 2 sub-field
//   29      u8     not interpreted
//   30      u16    carried into FieldEntry::spare
//
// Index record: eight i16 field numbers; the first below 1 ends the list.
//
// DO NOT CHANGE any of these numbers: they are embedded in stored files.
#pragma once

#include <cstdint>
#include <cstring>

#include "d/dcoding.h"
#include "dt/dt.h"

namespace dtformat {

inline constexpr uint16_t kDictionaryVersion = 2;
inline constexpr int kHeaderMax = 108;    // longest header record
inline constexpr int kHeaderValues = 20;  // bytes of the header that carry values
inline constexpr int kFieldRecord = 32;
inline constexpr int kIndexRecord = 16;
inline constexpr int kIndexParts = 8;

inline constexpr uint8_t kFieldKey = 0x01;
inline constexpr uint8_t kFieldIndexed = 0x02;
inline constexpr uint8_t kFieldSub = 0x04;

// Header: p holds kHeaderMax bytes, zero beyond the record's length.
inline DictionaryHeader decode_header(const uint8_t* p) {
  DictionaryHeader h;
  h.record_count = get_i32(p + 0);
  h.record_length = get_u16(p + 4);
  h.data_offset = get_u16(p + 6);
  h.access_method = get_u16(p + 8);
  h.hash_function = get_u16(p + 10);
  h.probe_method = get_u16(p + 12);
  h.highest_index = get_i16(p + 14);
  h.field_count = get_u16(p + 16);
  h.flags = get_u16(p + 18);
  return h;
}

inline void encode_header(const DictionaryHeader& h, uint8_t* p) {
  std::memset(p, 0, kHeaderValues);
  put_i32(p + 0, h.record_count);
  put_u16(p + 4, h.record_length);
  put_u16(p + 6, h.data_offset);
  put_u16(p + 8, h.access_method);
  put_u16(p + 10, h.hash_function);
  put_u16(p + 12, h.probe_method);
  put_i16(p + 14, h.highest_index);
  put_u16(p + 16, h.field_count);
  put_u16(p + 18, h.flags);
}

// Field record: p holds kFieldRecord bytes, zero beyond the record's length.
inline FieldEntry decode_field(const uint8_t* p) {
  FieldEntry f;
  std::memcpy(f.name, p, sizeof f.name);
  f.name[sizeof f.name - 1] = '\0';
  f.number = get_u16(p + 16);
  f.type = get_u16(p + 18);
  f.length = get_u16(p + 20);
  f.offset = get_u16(p + 22);
  f.element_count = get_u16(p + 24);
  f.element_size = get_u16(p + 26);
  f.key_flag = (p[28] & kFieldKey) != 0;
  f.indexed_flag = (p[28] & kFieldIndexed) != 0;
  f.subfield_flag = (p[28] & kFieldSub) != 0;
  f.spare = get_u16(p + 30);
  return f;
}

inline void encode_field(const FieldEntry& f, uint8_t* p) {
  std::memset(p, 0, kFieldRecord);
  std::memcpy(p, f.name, strnlen(f.name, sizeof f.name - 1));
  put_u16(p + 16, f.number);
  put_u16(p + 18, f.type);
  put_u16(p + 20, f.length);
  put_u16(p + 22, f.offset);
  put_u16(p + 24, f.element_count);
  put_u16(p + 26, f.element_size);
  p[28] = static_cast<uint8_t>((f.key_flag ? kFieldKey : 0) | (f.indexed_flag ? kFieldIndexed : 0) |
                               (f.subfield_flag ? kFieldSub : 0));
  put_u16(p + 30, f.spare);
}

// Index record: p holds kIndexRecord bytes, zero beyond the record's length.
inline IndexRecord decode_index(const uint8_t* p) {
  IndexRecord r;
  for (int i = 0; i < kIndexParts; ++i) r[i] = get_i16(p + 2 * i);
  return r;
}

inline void encode_index(const IndexRecord& r, uint8_t* p) {
  for (int i = 0; i < kIndexParts; ++i) put_i16(p + 2 * i, r[i]);
}

}  // namespace dtformat
