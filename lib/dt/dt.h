// dt: dictionaries. A data file N is described by its dictionary N.d: the
// record length, where fields start, the access method, every field and
// every key. dt_open reads and checks one; the lookups below answer
// questions about it. The library only reads dictionaries (zdb writes them).
//
// Ownership: dt_open returns a Dictionary owned by the caller and freed with
// dtclose. An open data file owns the dictionary it read (dtdict returns it;
// it lives until dclose). dtfind, dtfindn and dtfindk return copies in their
// own static storage, valid until the next call of the same routine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct FileControlBlock;

// Field type codes, shared with the report layer's value types.
// DO NOT CHANGE: stored in dictionaries.
enum FieldType : uint16_t {
  kTypeChar = 1,     // fixed-width text, blank-padded
  kTypeInteger = 2,  // 16-bit signed
  kTypeReal = 3,     // binary64 (4 bytes: binary32)
  kTypeDate = 4,     // 32-bit day number
  kTypeMoney = 5,    // binary64, scaled
  kTypeBoolean = 6,  // one byte
  kTypeString = 7,   // zero-terminated text
  kTypeTime = 8,     // 32-bit second number
  kTypeLong = 9,     // 32-bit signed integer (reported as integer)
};

// Access methods. DO NOT CHANGE: stored in dictionaries.
enum AccessMethod : uint16_t {
  kSequential = 1,
  kHashed = 3,
  kIndexed = 5,
};

// Probe methods of a hashed file. DO NOT CHANGE: stored in dictionaries.
enum ProbeMethod : uint16_t {
  kProbeLinear = 1,
  kProbeQuadratic = 2,
};

// Dictionary header flag: record 0 is reserved and deleted records reused.
inline constexpr uint16_t kFlagReuse = 0x0001;

// The header values of a dictionary.
struct DictionaryHeader {
  int32_t record_count = 0;   // hashed: fixed slot count; others: a start value
  uint16_t record_length = 0; // bytes per record, status byte included
  uint16_t data_offset = 0;   // where the fields start inside a record
  uint16_t access_method = 0; // AccessMethod
  uint16_t hash_function = 0; // hashed files: 0 shift-and-add, 2 rotate-and-xor
  uint16_t probe_method = 0;  // hashed files: ProbeMethod
  int16_t highest_index = -1; // -1 no key, 0 primary only, n secondaries 1..n
  uint16_t field_count = 0;
  uint16_t flags = 0;         // kFlagReuse
};

// One field of the dictionary, in file order.
struct FieldEntry {
  char name[16] = {};          // zero-padded, name[15] always 0
  uint16_t type = 0;           // FieldType
  uint16_t length = 0;         // bytes of the whole field (all elements)
  uint16_t offset = 0;         // from the record's data offset
  uint16_t key_flag = 0;       // 0 or 1: part of a key
  uint16_t element_count = 0;  // 1 for a single value, more for an array
  uint16_t element_size = 0;   // bytes per element
  uint16_t indexed_flag = 0;   // 0 or 1: part of an index
  uint16_t spare = 0;          // carried from the file, not interpreted
  uint16_t number = 0;         // position in the dictionary, from 1
  uint16_t subfield_flag = 0;  // 0 or 1: part of the nearest earlier entry without it
};

// An index record: the field numbers of the key's parts in order of
// significance; the first number below 1 ends the list.
using IndexRecord = std::array<int16_t, 8>;

// The in-memory dictionary.
struct Dictionary {
  DictionaryHeader header;
  std::vector<FieldEntry> fields;    // header.field_count entries
  std::vector<IndexRecord> indexes;  // header.highest_index + 1 entries
};

// Reads and checks the dictionary of the data file `name` (the file name +
// ".d"). Only modes beginning with r are accepted (1034 otherwise). Returns
// the dictionary, or nullptr with an error recorded (1002, 1006, 1034, 1035,
// 1036); nothing stays open or allocated after a failure.
Dictionary* dt_open(const char* name, const char* mode);

// Frees a dictionary; nullptr is ignored.
void dtclose(Dictionary* dict);

// The dictionary of an open data file (owned by the file), or nullptr with
// 1008 when the handle is not an open file.
Dictionary* dtdict(FileControlBlock* file);

// The header values, or nullptr for an absent dictionary.
const DictionaryHeader* dtfindh(const Dictionary* dict);

// The access method, or 0 for an absent dictionary.
int dtacces(const Dictionary* dict);

// The field of that name (case counts; the first of equal names wins), or
// nullptr. A subscript name[i] (1 <= i <= element count) gives that element
// alone: length = element size, offset advanced, element count 1.
const FieldEntry* dtfind(const Dictionary* dict, const char* name);

// The field at position number (1 to the field count), or nullptr.
const FieldEntry* dtfindn(const Dictionary* dict, int number);

// The field numbers of index number (0 to the highest index), or nullptr.
const IndexRecord* dtfindk(const Dictionary* dict, int index);

// The field number of the named field's base field (the nearest entry at or
// before it without the sub-field flag), or -1. A subscript is ignored.
int dtefld(const Dictionary* dict, const char* name);
