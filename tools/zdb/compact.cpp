// compact: `zdb compact N` rewrites data file N without its deleted
// records: every active record, in record-number order, is inserted into
// a new, empty file of the same dictionary (a hashed file's records are
// hashed again into a fresh set of slots), whose indexes are made on the
// way. The new data and index files are built beside the old ones, synced
// and renamed over them, so a crash leaves the old file whole (or, between
// the two renames, the new records with the old index, which `zdb repair`
// makes anew). Record numbers change: the standard output gets a CSV of
// every one that did (header old,new). The new file is then checked; its
// problems, if any, go to the error output with status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "beside.h"
#include "commands.h"
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "file_state.h"

namespace zdb {

int compact_command(int argc, char** argv) {
  if (argc != 2) {
    return wrong_use("compact");
  }
  FileLockHold lock;
  std::string name;
  FileState s;
  if (!start_beside(argv[1], lock, name, s)) return 1;
  if (s.partial_bytes > 0) {
    complain(refusal_before_open(name, s));
    return 1;
  }
  const std::string work = beside_name(name, "compact");
  auto clean = [&] {
    remove_file(work);
    remove_file(work + ".d");
    remove_file(work + ".i");
  };
  clean();  // what a compact cut short left
  std::string error;
  if (!copy_file(name + ".d", work + ".d", error)) {
    complain(error);
    clean();
    return 1;
  }
  std::vector<std::pair<int32_t, int32_t>> moved;
  {
    ReadView view(name, s);
    if (view.path().empty()) {
      complain(view.error());
      clean();
      return 1;
    }
    OpenFile old_file(view.path().c_str(), "r");
    OpenFile new_file(work.c_str(), "w");
    FileControlBlock* from = old_file.get();
    FileControlBlock* to = new_file.get();
    if (from == nullptr || to == nullptr) {
      clean();
      return 1;
    }
    std::vector<uint8_t> b(from->record_length, 0);
    int32_t r = dfind(b.data(), from);
    for (; r > 0; r = dfindn(b.data(), from)) {
      int32_t n = dinsert(b.data(), to);
      if (n < 0) {
        complain(name + ": record " + std::to_string(r) + ": " + derrmsg() + " (nothing was changed)");
        clean();
        return 1;
      }
      if (n != r) moved.emplace_back(r, n);
    }
    if (derror() != derr::kEof) {
      complain(std::string(derrmsg()) + " (nothing was changed)");
      clean();
      return 1;
    }
    if (dclose(new_file.release()) != 1) {
      complain(std::string(derrmsg()) + " (nothing was changed)");
      clean();
      return 1;
    }
  }
  if (!sync_file(work, error) || (s.has_index_file && !sync_file(work + ".i", error)) ||
      !put_in_place(work, name, error) || (s.has_index_file && !put_in_place(work + ".i", name + ".i", error))) {
    complain(error);
    clean();
    return 1;
  }
  clean();
  std::string out = "old,new\n";
  for (const auto& [o, n] : moved) out += std::to_string(o) + "," + std::to_string(n) + "\n";
  if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    complain("can't write the record numbers");
    return 1;
  }
  std::string report;
  int status = check_file(name, report);
  if (status != 0) std::fputs(report.c_str(), stderr);
  return status;
}

}  // namespace zdb
