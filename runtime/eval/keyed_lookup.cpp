// keyed_lookup: fetching a field of another file by that file's primary key.
#include "eval/keyed_lookup.h"

#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/dmark.h"
#include "d/drec.h"
#include "data/data_file.h"
#include "data/field_transfer.h"
#include "data/selection_state.h"
#include "err/derror.h"
#include "eval/eval_codes.h"
#include "eval/value_stack.h"
#include "interpreter.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"

namespace {

constexpr int16_t kFieldKind = static_cast<int16_t>(Code::Variable);
constexpr int16_t kElementKind = static_cast<int16_t>(Code::Element);

// The subscript of an element that is not fetched is still evaluated, so
// that the expression goes on after its end marker.
void skip_subscript(Runtime& rt, int16_t kind, int nesting) {
  if (kind != kElementKind) return;
  const int depth = value_stack_depth();
  evaluate_nested(rt, nesting + 1);
  while (value_stack_depth() > depth) pop_value();
}

void clear_record(FileSymbol& f) {
  if (f.buffer_a != nullptr && f.record_length > 0) std::memset(f.buffer_a, 0, static_cast<size_t>(f.record_length));
}

// The last lookup of a file that found its record: the buffer it gave the
// library (the key stored into a cleared record), the buffer it got back,
// the record number, and the mark of the file just after the find. A
// lookup with the same buffer while the file is unchanged gets the same
// record: the library is not asked again. A report that looks up each
// invoice's customer in invoice order asks for one customer several times
// in a row.
struct LastLookup {
  FileMark mark;
  int32_t record = 0;
  std::vector<char> asked;
  std::vector<char> found;
  // The key's value when it was a number: the same number again stores
  // the same bytes into the cleared record, so it asks the same.
  bool number_key = false;
  Value key{};
};

bool holds_number(const Value& v) { return v.type != ValueType::None && !is_text_type(v.type); }

bool same_number(const Value& a, const Value& b) {
  return a.type == b.type && a.flags == b.flags && std::memcmp(a.payload, b.payload, sizeof a.payload) == 0;
}

std::vector<LastLookup> g_last;  // by FILE entry

LastLookup& last_lookup(int file) {
  if (static_cast<size_t>(file) >= g_last.size()) g_last.resize(static_cast<size_t>(file) + 1);
  return g_last[static_cast<size_t>(file)];
}

// Keys that rise, as a report in the order of the keys asks them. When the
// entry after the index cursor has the key asked and the entry at the
// cursor has another, that entry is the first of its key in the primary
// index (no entry lies between the two), so the step to it finds what a
// search of the index from its root finds, and reads the same record. It
// leaves the file as that find would, with the key asked kept for the
// next-finds. -2 when the step does not give the record asked; buffer A
// then holds the key asked again.
int32_t next_in_key_order(FileSymbol& f, const VarSymbol& key, const LastLookup& last, size_t n) {
  FileControlBlock* lib = f.library_file;
  const auto width = static_cast<size_t>(key.length > 0 ? key.length : 0);
  if ((key.flags & kVarArray) || width == 0 || key.offset < 0 || static_cast<size_t>(key.offset) + width > n ||
      lib->key_lists.empty() || lib->key_lists[0].size() != 1 || lib->key_lists[0][0].length != width ||
      lib->key_buffer.size() < width || last.found.size() != n ||
      std::memcmp(last.found.data() + key.offset, f.buffer_a + key.offset, width) == 0)
    return -2;
  const int32_t r = dfindni(reinterpret_cast<uint8_t*>(f.buffer_a), lib);
  if (r > 0 && std::memcmp(f.buffer_a + key.offset, last.asked.data() + key.offset, width) == 0) {
    (void)dkey(lib, 0, lib->key_buffer.data(), kOutOfRecord);
    lib->probe_count = 0;
    lib->probe_increment = 1;
    return r;
  }
  std::memcpy(f.buffer_a, last.asked.data(), n);
  (void)derror();
  return -2;
}

// The library's find of the record whose key is value (stored into the
// cleared buffer A), or the same find's result again; buffer A holds the
// record found (or zeros).
int32_t find_by_key(FileSymbol& f, int file, const VarSymbol& key, const Value& value) {
  const auto n = static_cast<size_t>(f.record_length > 0 ? f.record_length : 0);
  LastLookup& last = last_lookup(file);
  const bool unchanged = dunchanged(f.library_file, &last.mark);
  const bool number = holds_number(value);
  if (unchanged && number && last.number_key && same_number(value, last.key) && last.found.size() == n) {
    std::memcpy(f.buffer_a, last.found.data(), n);
    return last.record;
  }
  clear_record(f);
  store_field(key, value, f.buffer_a);
  if (unchanged && last.asked.size() == n && std::memcmp(last.asked.data(), f.buffer_a, n) == 0) {
    std::memcpy(f.buffer_a, last.found.data(), n);
    return last.record;
  }
  last.asked.assign(f.buffer_a, f.buffer_a + n);
  last.number_key = number;
  last.key = value;
  int32_t r = unchanged ? next_in_key_order(f, key, last, n) : -2;
  if (r == -2) r = dfindk(reinterpret_cast<uint8_t*>(f.buffer_a), f.library_file);
  if (r <= 0) {
    last.mark = FileMark{};
    return r;
  }
  last.found.assign(f.buffer_a, f.buffer_a + n);
  last.record = r;
  (void)dunchanged(f.library_file, &last.mark);
  return r;
}

}  // namespace

void keyed_lookup(Runtime& rt, int nesting) {
  const int16_t kind = next_word(rt);
  if (kind != kFieldKind && kind != kElementKind) {
    trace(rt, "Invalid code: %d\n", kind);
    return;
  }
  const int16_t var_index = next_word(rt);
  const VarSymbol& field = rt.image.vars[var_index];
  const int file = field.file;
  if (file < 0 || file >= rt.image.file_count) {
    trace(rt, "Invalid indirect lookup\n");
    skip_subscript(rt, kind, nesting);
    return;
  }
  FileSymbol& f = rt.image.files[file];
  if (rt.settings.trace) trace(rt, "Keyed lookup on file `%s'\n\t\t\t", f.name);
  if (f.key_descriptors == nullptr || f.key_descriptors[0].components != 1 || f.library_file == nullptr ||
      f.buffer_a == nullptr) {
    trace(rt, "Invalid indirect lookup\n");
    skip_subscript(rt, kind, nesting);
    return;
  }
  const int16_t key_var = f.key_descriptors[0].component[0];
  if (key_var < 0 || key_var >= rt.image.var_count) {
    trace(rt, "Key field for lookup file not declared\n");
    skip_subscript(rt, kind, nesting);
    return;
  }
  if (value_stack_depth() == 0) value_stack_underflow();

  reset_read_state(f, false);
  derror();
  const int32_t r = find_by_key(f, file, rt.image.vars[key_var], g_value_stack.slot[value_stack_depth() - 1]);
  if (r <= 0) clear_record(f);
  f.record_number = r;
  set_status(f, kOperationRead);
  const bool found = r > 0;
  after_read_sequence(rt, file, found);

  if (!found) {
    skip_subscript(rt, kind, nesting);
    return;
  }
  pop_value();
  if (kind == kFieldKind) push_variable(rt, var_index);
  else push_element(rt, var_index, nesting);
}
