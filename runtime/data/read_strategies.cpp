// read_strategies: one record into buffer A by the first strategy that
// applies: the previously selected records, by key, by index, or
// sequentially through the whole file.
#include <unistd.h>

#include <cstring>
#include <string>

#include "d/d.h"
#include "d/drec.h"
#include "data/data_file.h"
#include "data/field_transfer.h"
#include "data/selection_batch.h"
#include "data/selection_input.h"
#include "data/selection_state.h"
#include "err/derror.h"
#include "messages.h"
#include "runtime.h"
#include "values/operators.h"
#include "values/value_access.h"

namespace {

uint8_t* bytes(char* buffer) { return reinterpret_cast<uint8_t*>(buffer); }

// The descriptor of key k, or null beyond the file's keys.
const KeyDescriptor* descriptor(const FileSymbol& f, int k) {
  if (f.key_descriptors == nullptr || k < 0 || k > f.last_key) return nullptr;
  return &f.key_descriptors[k];
}

// The filled slots of the match list, up to the first one without a field.
int filled_slots(const FileSymbol& f) {
  if (f.match_list == nullptr) return 0;
  int n = 0;
  while (n < kLookupSlots && f.match_list[n].field != nullptr) ++n;
  return n;
}

// Whether a field has its place inside this file's records (a bound on a
// field of another file has none there).
bool placed_in(const Runtime& rt, int file, const VarSymbol& v) {
  const FileSymbol& f = rt.image.files[file];
  return v.file == file && v.offset >= 0 && v.length >= 0 && v.offset + v.length <= f.record_length;
}

// The match list's lower values into buffer A, each at its field's place.
void put_bounds(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  const int n = filled_slots(f);
  for (int j = 0; j < n; ++j) {
    const KeySlot& s = f.match_list[j];
    if (s.lower != nullptr && placed_in(rt, file, *s.field)) store_field(*s.field, *s.lower, f.buffer_a);
  }
}

// Before positioning by index: every component of the index that gets no
// lower value from the match list takes the lowest key of its type, so
// that values left in buffer A by an earlier record cannot skip records.
void put_lowest_keys(Runtime& rt, int file, int index) {
  FileSymbol& f = rt.image.files[file];
  const KeyDescriptor* d = descriptor(f, index);
  if (d == nullptr) return;
  const int n = filled_slots(f);
  for (int j = 0; j < d->components && j < kKeyComponents; ++j) {
    const int var = d->component[j];
    if (var < 0 || var >= rt.image.var_count) continue;  // not in the field list: the library zeroes it
    if (j < n && f.match_list[j].lower != nullptr) continue;
    if (placed_in(rt, file, rt.image.vars[var])) store_lowest_key(rt.image.vars[var], f.buffer_a);
  }
}

// A copy of a Value to compare with: it owns nothing, and a char text is
// read by its width and without its trailing blanks, as expressions see it.
Value comparable(const Value& v, const VarSymbol& field, std::string& keep) {
  Value c = v;
  c.flags = static_cast<uint16_t>(c.flags & ~kValueOwned);
  if (c.type == ValueType::Char) {
    const char* t = value_text(c);
    size_t n = t ? strnlen(t, field.esize > 0 ? static_cast<size_t>(field.esize) : 0) : 0;
    while (n > 0 && t[n - 1] == ' ') --n;
    keep.assign(t ? t : "", n);
    c.type = ValueType::String;
    value_set_text(c, keep.c_str());
  }
  return c;
}

int compare_with(const KeySlot& s, int op, const Value& bound) {
  std::string left_text, right_text;
  Value left = comparable(*s.field->other_value, *s.field, left_text);
  Value right = comparable(bound, *s.field, right_text);
  apply_operator(op, left, right);
  return value_as_int(left);
}

// After a read by index with a match list: the first record beyond an
// equality or an upper bound ends the reading.
void range_check(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  if (f.record_number < 0) return;
  load_other_values(rt, file);
  const KeyDescriptor* d = descriptor(f, f.index_number);
  const int components = d != nullptr ? d->components : kKeyComponents;
  for (int j = 0; j < components && j < kLookupSlots; ++j) {
    const KeySlot& s = f.match_list[j];
    if (s.field == nullptr) break;
    if (s.field->other_value == nullptr) continue;
    if (s.lower_op == kOpEqual && s.lower != nullptr && compare_with(s, kOpEqual, *s.lower) != 0)
      f.record_number = -1;
    if (s.upper_op != 0 && s.upper != nullptr && f.record_number > 0) {
      const int c = compare_with(s, s.upper_op, *s.upper);
      if (s.upper_op == kOpLess ? c >= 0 : c > 0) f.record_number = -1;
    }
  }
  if (f.record_number < 0) f.eof_state = kEofAtEnd;
}

// Records read back in the order of their lines lie anywhere in the file:
// the ones a few lines on are asked for from memory now, so that their
// reads do not wait on it.
constexpr int kLookAhead = 8;

void read_previously_selected(Runtime& rt, FileSymbol& f) {
  if (rt.settings.trace) trace(rt, "\t\tReading previously selected file\n");
  SelectionInput* in = f.selection_input;
  int32_t record = 0;
  SelectionLine line;
  if (in->batch.lines > 0) {
    line = selection_batch_next(in, f.library_file, bytes(f.buffer_a), &f.record_number);
  } else {
    for (int32_t ahead = 0; in->looked < kLookAhead && selection_look_ahead(in, &ahead);)
      dprefetch(f.library_file, ahead);
    line = selection_next(in, &record);
    if (line == SelectionLine::Record) f.record_number = dget(bytes(f.buffer_a), record, f.library_file);
  }
  if (line == SelectionLine::End) {
    f.eof_state = kEofAtEnd;
    selection_input_close(f.selection_input);
    f.selection_input = nullptr;
    if (f.temp_name[0] != '\0') unlink(f.temp_name);
    return;
  }
  set_status(f, kOperationRead);
}

void read_by_key(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  const int k = f.key_number;
  if (rt.settings.trace) trace(rt, "\t\tReading by key #%d.\n", k);
  const bool first = f.record_number == 0;
  if (k == 0) {
    if (first) put_bounds(rt, file);
    f.record_number = first ? dfindk(bytes(f.buffer_a), f.library_file) : dfindnk(bytes(f.buffer_a), f.library_file);
  } else {
    dseti(k, f.library_file);
    if (first) put_bounds(rt, file);
    f.record_number = first ? dfindm(bytes(f.buffer_a), f.library_file) : dfindnm(bytes(f.buffer_a), f.library_file);
  }
  set_status(f, kOperationRead);
}

void read_by_index(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  const int i = f.index_number;
  if (rt.settings.trace) trace(rt, "\t\tReading by index #%d.\n", i);
  // The index stays current from read to read unless something between
  // (a lookup, say) chose another; the find checks the file either way.
  if (f.library_file->current_index != i || f.library_file->current_key_parts == nullptr) dseti(i, f.library_file);
  if (f.record_number == 0) {
    if (f.match_list != nullptr) {
      put_lowest_keys(rt, file, i);
      put_bounds(rt, file);
      f.record_number = dfindi(bytes(f.buffer_a), f.library_file);
    } else {
      f.record_number = dfindfi(bytes(f.buffer_a), f.library_file);
    }
  } else {
    f.record_number = dfindni(bytes(f.buffer_a), f.library_file);
  }
  // The range check loads the values of a record found, and only reads them.
  const bool checked = f.match_list != nullptr && f.record_number >= 0;
  if (f.match_list != nullptr) range_check(rt, file);
  set_status(f, kOperationRead);
  if (checked) mark_other_values_loaded(file);
}

void read_sequentially(Runtime& rt, FileSymbol& f) {
  if (rt.settings.trace) trace(rt, "\t\tReading sequentially through entire file.\n");
  f.record_number = f.record_number == 0 ? dfind(bytes(f.buffer_a), f.library_file)
                                         : dfindn(bytes(f.buffer_a), f.library_file);
  set_status(f, kOperationRead);
}

}  // namespace

void read_one_record(Runtime& rt, int file) {
  drop_other_values_loaded();  // buffer A is read into
  FileSymbol& f = rt.image.files[file];
  if (f.library_file == nullptr || f.buffer_a == nullptr) {
    // Not a data file that the set-up opened (a pseudo-file): nothing to read.
    f.record_number = -1;
    f.error = derr::kNotOpen;
    f.file_full = 0;
    f.eof_state = kEofAtEnd;
    return;
  }
  if (f.selection_input != nullptr) {
    read_previously_selected(rt, f);
  } else if (f.key_number >= 0) {
    read_by_key(rt, file);
  } else if (f.index_number >= 0) {
    read_by_index(rt, file);
  } else {
    read_sequentially(rt, f);
  }
}
