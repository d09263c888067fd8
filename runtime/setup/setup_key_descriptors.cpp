// setup_key_descriptors: what the set-up knows of a data file's keys: per
// key whether it can be read in key order and which of the report's fields
// make it up; SELECT computes the rest. Also the keyed lookup pattern.
#include <cstdint>

#include "d/d.h"
#include "data/file_chain.h"
#include "data/selection_state.h"
#include "dt/dt.h"
#include "runtime.h"
#include "setup/setup_data_files.h"

namespace {

// The first field of the file's chain whose base field has this number.
int16_t component_var(Runtime& rt, int file, Dictionary* dict, int field_number) {
  int16_t found = -1;
  for_each_field(rt, file, [&](VarSymbol& v) {
    if (found < 0 && dtefld(dict, v.name) == field_number) found = static_cast<int16_t>(&v - rt.image.vars.get());
  });
  return found;
}

}  // namespace

int setup_key_descriptors(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  Dictionary* dict = dtdict(f.library_file);
  if (dict == nullptr) return 1;
  int keys = 0;
  while (keys < INT16_MAX && dtfindk(dict, keys) != nullptr) ++keys;
  f.last_key = static_cast<int16_t>(keys - 1);
  f.key_descriptors = nullptr;
  // The pattern is there for every data file, so that SELECT and the keyed
  // lookup never meet a file without one.
  f.lookup_pattern = static_cast<KeySlot*>(data_file_block(kLookupSlots * sizeof(KeySlot), "keyed lookup pattern"));
  f.match_list = nullptr;
  if (keys == 0) return 0;
  f.key_descriptors =
      static_cast<KeyDescriptor*>(data_file_block((keys + 1) * sizeof(KeyDescriptor), "key descriptors"));
  const bool indexed = dtacces(dict) == kIndexed;
  for (int k = 0; k < keys; ++k) {
    KeyDescriptor& d = f.key_descriptors[k];
    d.ordered = k == 0 ? (indexed ? 1 : 0) : 1;
    const IndexRecord fields = *dtfindk(dict, k);  // a copy: the lookups reuse its storage
    for (int j = 0; j < kKeyComponents && fields[j] > 0; ++j) {
      d.component[j] = component_var(rt, file, dict, fields[j]);
      ++d.components;
    }
  }
  return 0;
}
