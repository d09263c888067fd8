// dictionary_fuzz: the fuzzer's bytes are the dictionary N.d of an empty
// data file N; dopen reads it and, when it accepts it, the fields are
// listed through dblist and every index is selected once.
#include <string>
#include <vector>

#include "d/d.h"
#include "dt/dt.h"
#include "err/derror.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = fuzz::scratch_dir() + "/dict";
  if (!fuzz::write_file(base + ".d", data, size)) return 0;
  if (!fuzz::write_file(base, nullptr, 0)) return 0;
  ::unlink((base + ".i").c_str());

  FileControlBlock* f = dopen(base.c_str(), "r");
  if (f == nullptr) return 0;
  std::vector<std::string> names;
  for (const FieldEntry& field : f->dictionary->fields) names.emplace_back(field.name, strnlen(field.name, sizeof field.name));
  std::vector<const char*> list;
  for (const std::string& n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  dblist(list.data(), f);
  for (int i = 0; i <= f->highest_index; ++i) dseti(i, f);
  dclose(f);
  return 0;
}
