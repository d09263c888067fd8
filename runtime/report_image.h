// report_image: the loaded compiled report (code words, MAIN entry point and
// the FILE, VAR, PROC, string and constant tables) and the lookups the trace
// and the interpreter make in it. Built once by load_report; lives until exit.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "values/value.h"

// The library's open data file; defined by the library's data-file family.
struct FileControlBlock;
// The selection state of a data file (data/selection_state.h) and its
// previously selected records (data/selection_input.h).
struct FieldStep;
struct KeyDescriptor;
struct KeySlot;
struct SelectionInput;

// Blocks from the guarded allocation are released with free().
struct GuardedFree {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, GuardedFree>;

constexpr int kNameBytes = 16;      // stored width of file, variable and proc names
// Temporary file name of a FILE entry: any temporary directory up to the
// system's path limit, "/", and the eight characters of the name.
constexpr int kTempNameBytes = PATH_MAX + 16;

// FILE flags bits.
constexpr uint8_t kFileUpdate = 0x01;  // opened for update and locked for modification
constexpr uint8_t kFileLocked = 0x04;  // marked locked: the clean-up unlocks it

// An entry of the FILE table: the stored part, then the run-time state of its
// data file (filled in by the set-up and the data-file statements).
struct FileSymbol {
  char name[kNameBytes + 1];  // always zero-terminated in memory
  char* path;                 // expanded path name, owned by the entry
  int16_t path_index;
  uint8_t flags;
  uint8_t reserved_byte;
  int16_t var_link;           // first field, -1 if none
  int16_t reserved_words[2];

  FileControlBlock* library_file;
  int32_t record_number;
  char* buffer_a;
  char* buffer_b;
  int16_t record_length;
  int32_t buffer_bytes;       // of each record buffer: the record, then its text area
  FieldStep* field_steps;     // the fields as a record is loaded (data/field_plan.h), or null
  int16_t field_step_count;
  int16_t eof_state;
  int16_t file_full;
  int16_t error;
  int16_t last_key;
  SelectionInput* selection_input;  // previously selected records, or null
  std::FILE* selection_output;      // the work file SELECT writes, or null
  char temp_name[kTempNameBytes];
  int32_t selected_count;
  int16_t selection_condition;
  int16_t key_number;
  int16_t index_number;
  void* sort_keys;                  // SELECT's sort key list, or null
  KeySlot* lookup_pattern;          // kLookupSlots slots
  KeySlot* match_list;              // the pattern's first slot once one is filled, else null
  KeyDescriptor* key_descriptors;   // last_key + 2 entries, or null without keys
};

// VAR Flags bits, with the letters the table dump shows.
constexpr uint16_t kVarCarriedU = 0x0001;
constexpr uint16_t kVarHasTotals = 0x0002;
constexpr uint16_t kVarTotalReset = 0x0004;
constexpr uint16_t kVarRunningTotal = 0x0008;
constexpr uint16_t kVarArray = 0x0010;
constexpr uint16_t kVarOwnedText = 0x0020;
constexpr uint16_t kVarCarriedC = 0x0080;
constexpr uint16_t kVarCarriedW = 0x0100;
constexpr uint16_t kVarKey = 0x0200;
constexpr uint16_t kVarIndexed = 0x0400;

// An entry of the field, variable and parameter table.
struct VarSymbol {
  char name[kNameBytes + 1];  // always zero-terminated in memory
  int16_t link;               // next entry of the same file, -1 at the end
  int16_t file;               // owning FILE entry
  uint16_t flags;
  int16_t type;               // a ValueType code
  int16_t length;
  int16_t esize;
  int16_t elements;
  int16_t total;              // VAR index this entry totals, negative if none
  int16_t total_subscript;
  int16_t offset;             // byte offset inside the file's record buffers
  Value* value;               // current slot
  Value* other_value;         // previous slot
};

struct ProcSymbol {
  char name[kNameBytes + 1];  // always zero-terminated in memory
  int16_t start;              // code index of the first statement
};

struct ReportImage {
  ReportImage() = default;
  ReportImage(const ReportImage&) = delete;
  ReportImage& operator=(const ReportImage&) = delete;
  ~ReportImage();

  int16_t magic = 0;
  int code_size = 0;
  int main_entry = 0;
  Owned<int16_t[]> code;
  int file_count = 0;
  Owned<FileSymbol[]> files;
  int var_count = 0;
  Owned<VarSymbol[]> vars;
  int proc_count = 0;
  Owned<ProcSymbol[]> procs;
  int string_count = 0;
  Owned<char*[]> strings;     // each text owned by the table
  int constant_count = 0;
  Owned<double[]> constants;
};

// Name of the first procedure that starts at this code index, or "undefined".
const char* procedure_name(const ReportImage& image, int code_index);
bool is_procedure_start(const ReportImage& image, int code_index);
// The line-number word of the statement at this code index (checked at load
// time to exist for every reachable statement start); 0 outside the code.
int16_t line_number(const ReportImage& image, int code_index);
