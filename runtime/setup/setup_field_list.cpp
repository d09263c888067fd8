// setup_field_list: the fields of a data file bound to its dictionary and
// laid out in the two record buffers in the order of the file's chain, each
// at the offset the library's field list gives it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "d/d.h"
#include "data/data_file.h"
#include "data/field_plan.h"
#include "data/field_transfer.h"
#include "data/file_chain.h"
#include "dt/dt.h"
#include "err/derror.h"
#include "messages.h"
#include "runtime.h"
#include "setup/setup_data_files.h"

namespace {

// The offsets of a buffer are 16-bit: a larger record cannot be laid out.
constexpr int32_t kMaxRecordBytes = INT16_MAX;

// Type, sizes and flags from the dictionary entry; the two slots. 1 when
// the field is not in the dictionary.
int bind_field(Dictionary* dict, VarSymbol& v, const FileSymbol& f) {
  const FieldEntry* e = dtfind(dict, v.name);
  if (e == nullptr) {
    warning("field `%s' is not in dictionary of %s.\n", v.name, f.name);
    return 1;
  }
  if (e->key_flag) v.flags |= kVarKey;
  if (e->indexed_flag) v.flags |= kVarKey | kVarIndexed;
  if (e->element_count > 1) v.flags |= kVarArray;
  v.length = static_cast<int16_t>(e->length);
  v.elements = static_cast<int16_t>(e->element_count);
  v.esize = static_cast<int16_t>(e->element_size);
  v.type = static_cast<int16_t>(e->type);
  // A field's text lives in the record buffers, never in a block of its own.
  const uint16_t flags = static_cast<uint16_t>(v.flags & ~kValueOwned);
  Value* pair = data_field_slots();
  v.value = &pair[0];
  v.other_value = &pair[1];
  *v.value = number_value(v.type, 0.0, flags);
  *v.other_value = number_value(v.type, 0.0, flags);
  if ((v.flags & kVarArray) && is_text_type(v.type)) {
    const size_t n = v.elements > 0 ? static_cast<size_t>(v.elements) : 1;
    for (Value* slot : {v.value, v.other_value})
      value_set_text(*slot, static_cast<char*>(data_file_block(n * sizeof(char*), "value string")));
  }
  return 0;
}

int field_list_failed(const FileSymbol& f, bool library_error) {
  if (library_error) warning("%s\n", derrmsg());
  warning("unable to set field list for file %s.\n", f.name);
  return 1;
}

}  // namespace

int setup_field_list(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  Dictionary* dict = dtdict(f.library_file);
  if (dict == nullptr) {
    warning("%s\n", derrmsg());
    warning("unable to open dictionary for file %s.\n", f.name);
    return 1;
  }
  std::vector<const char*> names;
  int failed = 0;
  int32_t offset = 0;
  size_t text_bytes = 0;
  bool too_many = false;
  for_each_field(rt, file, [&](VarSymbol& v) {
    if (too_many || static_cast<int>(names.size()) == kMaxFields) {
      too_many = true;
      return;
    }
    names.push_back(v.name);
    failed += bind_field(dict, v, f);
    offset = dalign(offset, v.type, v.esize);
    v.offset = static_cast<int16_t>(offset <= kMaxRecordBytes ? offset : 0);
    offset += v.length > 0 ? v.length : 0;
    text_bytes += field_text_bytes(v);
  });
  if (too_many || offset > kMaxRecordBytes) return failed + field_list_failed(f, false);
  names.push_back(nullptr);
  const int32_t size = dblist(names.data(), f.library_file);
  if (size < 0) return failed + field_list_failed(f, true);
  if (size != offset) return failed + field_list_failed(f, false);  // the library laid it out otherwise

  f.record_length = static_cast<int16_t>(offset);
  const size_t buffer_bytes = static_cast<size_t>(offset) + text_bytes;
  f.buffer_a = static_cast<char*>(data_file_block(buffer_bytes, "file buffer"));
  f.buffer_b = static_cast<char*>(data_file_block(buffer_bytes, "file buffer"));
  f.buffer_bytes = static_cast<int32_t>(buffer_bytes);
  make_field_plan(rt, file);
  // Every field starts with the values of an empty record.
  f.eof_state = kEofReading;
  load_other_values(rt, file);
  make_current(rt, file);
  f.eof_state = kEofRestart;
  return failed;
}
