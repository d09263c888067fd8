// dump: `zdb dump N` writes the active records of data file N as CSV on the
// standard output, in record-number order: a header line naming every
// field (array elements one by one, as name[i]; sub-fields, which only
// repeat part of their field, left out), then one line per record, values
// written in forms that load reads back exactly (see value_text.h). It
// only reads: a missing index file is not made anew for it.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "csv.h"
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "file_state.h"

namespace zdb {

int dump_command(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zdb dump N\n", stderr);
    return 1;
  }
  FileLockHold lock;
  if (!hold_file_lock(argv[1], Use::Read, lock)) return 1;
  const std::string path = data_path_of(argv[1]);
  ReadView view(path, inspect_files(path));
  if (view.path().empty()) {
    complain(view.error());
    return 1;
  }
  OpenFile file(view.path().c_str(), "r");
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  std::vector<std::string> names;
  for (const FieldEntry& e : f->dictionary->fields) {
    if (e.subfield_flag) continue;
    if (e.element_count > 1 && e.element_size > 0) {
      for (int i = 1; i <= e.element_count; ++i) names.push_back(std::string(e.name) + "[" + std::to_string(i) + "]");
    } else {
      names.push_back(e.name);
    }
  }
  std::vector<const char*> list;
  for (const std::string& n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  int32_t size = dblist(list.data(), f);
  if (size < 0) {
    complain(derrmsg());
    return 1;
  }
  std::string out = csv_record(names) + "\n";
  std::fputs(out.c_str(), stdout);
  std::vector<std::string> values(names.size());
  std::vector<uint8_t> b(static_cast<size_t>(size) + 1, 0);
  const std::vector<FieldMap>& map = *f->field_list;
  for (int32_t r = dfind(b.data(), f); r > 0; r = dfindn(b.data(), f)) {
    for (size_t i = 0; i < map.size(); ++i)
      values[i] = field_to_text(b.data() + map[i].buffer_offset, map[i].type, map[i].length);
    out = csv_record(values) + "\n";
    if (std::fputs(out.c_str(), stdout) < 0) {
      complain("can't write the dump");
      return 1;
    }
  }
  if (derror() != derr::kEof) {
    complain(derrmsg());
    return 1;
  }
  if (std::fflush(stdout) != 0) {
    complain("can't write the dump");
    return 1;
  }
  return 0;
}

}  // namespace zdb
