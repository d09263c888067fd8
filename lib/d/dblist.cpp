// dblist: sets the field list of an open file from field names (ended by
// nullptr). Each field's place in the caller's buffer follows the previous
// one, aligned for its type (dalign). Returns the size of the caller's
// buffer, or -1: 1003 without a dictionary, 1019 without memory, 1023 for a
// name not in the dictionary (the entries before it stay in the list).
#include "d/d.h"
#include "err/derror.h"

#include <cstdint>
#include <new>

namespace {

// The field list's runs (FileControlBlock::field_runs), or false without
// the memory for them.
bool set_runs(FileControlBlock* file) {
  file->field_runs.clear();
  if (!file->field_list) return true;
  const size_t len = file->record_buffer.size();
  try {
    for (const FieldMap& f : *file->field_list) {
      if (static_cast<size_t>(f.record_offset) + f.length > len) continue;  // dmove moves none of it
      if (!file->field_runs.empty()) {
        FieldMap& run = file->field_runs.back();
        if (static_cast<size_t>(run.record_offset) + run.length == f.record_offset &&
            static_cast<size_t>(run.buffer_offset) + run.length == f.buffer_offset &&
            static_cast<size_t>(run.length) + f.length <= UINT16_MAX) {
          run.length = static_cast<uint16_t>(run.length + f.length);
          continue;
        }
      }
      file->field_runs.push_back(f);
    }
  } catch (const std::bad_alloc&) {
    file->field_list.reset();
    file->field_runs.clear();
    dseterr(derr::kNoFieldListSpace);
    return false;
  }
  return true;
}

}  // namespace

int32_t dblist(const char* const* names, FileControlBlock* file) {
  if (dcheck(file, 0) == 0) return -1;
  if (file->dictionary == nullptr) {
    dseterr(derr::kNoDictionary, file->name.c_str());
    return -1;
  }
  file->field_list.reset();
  file->field_runs.clear();
  size_t count = 0;
  while (names != nullptr && names[count] != nullptr) ++count;
  try {
    file->field_list.emplace();
    file->field_list->reserve(count);
  } catch (const std::bad_alloc&) {
    file->field_list.reset();
    dseterr(derr::kNoFieldListSpace);
    return -1;
  }

  int32_t offset = 0;
  for (size_t i = 0; i < count; ++i) {
    const FieldEntry* f = dtfind(file->dictionary.get(), names[i]);
    if (f == nullptr) {
      if (set_runs(file)) dseterr(derr::kFieldNotInDictionary, names[i]);
      return -1;
    }
    offset = dalign(offset, f->type, f->element_size);
    FieldMap m;
    m.length = f->length;
    m.record_offset = static_cast<uint16_t>(f->offset + file->data_offset);
    m.buffer_offset = static_cast<uint32_t>(offset);
    m.type = f->type;
    file->field_list->push_back(m);  // capacity reserved above
    offset += f->length;
  }
  return set_runs(file) ? offset : -1;
}
