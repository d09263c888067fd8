// records_fuzz: a data file and its index file from the fuzzer's bytes,
// under one of a few dictionaries made from schema text. The file is read
// record by record, found through in number order, by key and through every
// index in index order, and checked with the index checker; with the update
// bit set it is opened for update and a record is inserted, updated and
// deleted. Then `zdb check` runs over the files, and for update inputs
// `zdb reindex`. A traversal that yields more entries than the files could hold
// is a finding: it would never end on a damaged file.
//
// Input: selector byte (low bits: dictionary, bit 7: update), a word giving
// the length of the data file's bytes, those bytes, then the index file.
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxcheck.h"
#include "fuzz_support.h"
#include "records_schemas.h"
#include "commands.h"
#include "schema.h"

namespace {

using fuzz::kRecordSchemaCount;
using fuzz::kRecordSchemas;

std::vector<uint8_t> dictionary_bytes(int which) {
  static std::vector<uint8_t> made[kRecordSchemaCount];
  if (made[which].empty()) {
    zdb::Schema s;
    std::string error;
    if (!zdb::parse_schema(kRecordSchemas[which], s, error)) fuzz::finding(("a built-in schema does not parse: " + error).c_str());
    made[which] = zdb::encode_dictionary(s.dict);
  }
  return made[which];
}

// Walks a find sequence: first, then next until -1, failing when it runs
// past limit steps.
template <class First, class Next>
void walk(long limit, First first, Next next) {
  if (first() < 0) return;
  for (long steps = 0; next() >= 0;) {
    if (++steps > limit) fuzz::finding("a find sequence does not end");
  }
}

}  // namespace

// zdb's commands report through this; the fuzzer has no use for the text.
void zdb::complain(const std::string&) {}
int zdb::wrong_use(const char*, const std::string&) { return 2; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t selector = in.byte();
  const int which = selector % kRecordSchemaCount;
  const bool update = (selector & 0x80) != 0;
  std::vector<uint8_t> data_bytes = in.bytes(in.word());
  std::vector<uint8_t> index_bytes = in.rest();

  static const std::string base = fuzz::scratch_dir() + "/rec";
  std::vector<uint8_t> dict = dictionary_bytes(which);
  if (!fuzz::write_file(base + ".d", dict.data(), dict.size())) return 0;
  if (!fuzz::write_file(base, data_bytes.data(), data_bytes.size())) return 0;
  if (!fuzz::write_file(base + ".i", index_bytes.data(), index_bytes.size())) return 0;

  FileControlBlock* f = dopen(base.c_str(), update ? "u" : "r");
  if (f == nullptr) return 0;
  const size_t record_size = f->record_length > f->data_offset ? f->record_length - f->data_offset : 0;
  std::vector<uint8_t> buffer(record_size + 1);
  uint8_t* b = buffer.data();

  const int32_t records = dnrec(f);
  const long record_limit = static_cast<long>(data_bytes.size()) + 16;
  const long entry_limit = (static_cast<long>(index_bytes.size()) / kIndexBlockSize + 2) * kIndexBlockSize;
  for (int32_t r = 1; r <= records && r <= record_limit; ++r) dget(b, r, f);
  walk(record_limit, [&] { return dfind(b, f); }, [&] { return dfindn(b, f); });
  for (int i = 0; i <= f->highest_index; ++i) {
    if (dseti(i, f) < 0) continue;
    walk(entry_limit, [&] { return dfindfi(b, f); }, [&] { return dfindni(b, f); });
    walk(entry_limit, [&] { return dfindi(b, f); }, [&] { return dfindni(b, f); });
  }
  if (dfind(b, f) >= 0) walk(entry_limit + record_limit, [&] { return dfindk(b, f); }, [&] { return dfindnk(b, f); });
  dxcheck(f);

  if (update) {
    std::vector<uint8_t> fresh(record_size + 1);
    for (size_t i = 0; i < record_size; ++i) fresh[i] = static_cast<uint8_t>('A' + (i * 7 + selector) % 26);
    dinsert(fresh.data(), f);
    if (dfind(b, f) >= 0) {
      fresh[0] ^= 1;
      dupdate(fresh.data(), f);
      ddelete(f);
    }
    dxcheck(f);
  }
  dclose(f);

  // The zdb commands over the same files: check reads everything, reindex
  // rebuilds the index file (update inputs only) and must leave indexes the
  // checker finds sound when it reports success.
  std::string path = base;
  char* check_argv[] = {const_cast<char*>("check"), path.data(), nullptr};
  zdb::check_command(2, check_argv);
  if (update) {
    char* reindex_argv[] = {const_cast<char*>("reindex"), path.data(), nullptr};
    if (zdb::reindex_command(2, reindex_argv) == 0) {
      FileControlBlock* g = dopen(base.c_str(), "r");
      if (g == nullptr) fuzz::finding("a reindexed file does not open");
      if (!dxcheck(g).problems.empty()) fuzz::finding("reindex reported success over a damaged index");
      dclose(g);
    }
  }
  return 0;
}
