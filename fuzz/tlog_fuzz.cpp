// tlog_fuzz: the fuzzer's bytes as a transaction log file.
//
// Promises:
// - The reader never crashes, and a log it accepts encodes from its parsed
//   records back to exactly the same bytes.
// - The same bytes as an existing log, to which a logged insert, update and
//   delete and the close of their file then append: the library only
//   appends (the original bytes stay in front); when the reader accepted
//   the original it accepts the result too, and the records after the old
//   ones are exactly those the changes wrote (a run start, the after image
//   of the insert, the before and after images of the update, the before
//   image of the delete and the file-closed record).
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "fuzz_support.h"
#include "log_read.h"
#include "schema.h"
#include "tl/tl.h"

namespace {

constexpr uint32_t kTime = 1700000000;

// An indexed file with a second index: code char 6, qty integer, note
// char 10.
const char* kSchema = "access indexed\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n";

const std::vector<uint8_t>& dictionary() {
  static std::vector<uint8_t> made;
  if (made.empty()) {
    zdb::Schema s;
    std::string error;
    if (!zdb::parse_schema(kSchema, s, error)) fuzz::finding(("the built-in schema does not parse: " + error).c_str());
    made = zdb::encode_dictionary(s.dict);
  }
  return made;
}

// The file's bytes; false when it cannot be opened (the library never
// removes a log, so only something outside this process can have).
bool read_all(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.insert(out.end(), b, b + n);
  std::fclose(f);
  return true;
}

zdb::LogRecord image(int type, int op, int32_t rec, const std::vector<uint8_t>& data) {
  zdb::LogRecord r;
  r.type = type;
  r.time = kTime;
  r.operation = op;
  r.identity = 1;
  r.record = rec;
  r.data = data;
  return r;
}

std::vector<uint8_t> fields(const char* code, int qty, const char* note) {
  std::vector<uint8_t> b(18, ' ');
  for (size_t i = 0; i < 6 && code[i]; ++i) b[i] = static_cast<uint8_t>(code[i]);
  b[6] = static_cast<uint8_t>(qty);
  b[7] = static_cast<uint8_t>(qty >> 8);
  for (size_t i = 0; i < 10 && note[i]; ++i) b[8 + i] = static_cast<uint8_t>(note[i]);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zdb::Log log;
  std::string error;
  const bool accepted = zdb::parse_log(data, size, log, error);
  if (accepted && zdb::encode_log(log) != std::vector<uint8_t>(data, data + size))
    fuzz::finding("an accepted log does not encode back to its bytes");
  if (!accepted && error.empty()) fuzz::finding("a refused log gives no reason");

  const std::string base = fuzz::scratch_dir() + "/stock";
  const std::string log_path = fuzz::scratch_dir() + "/changes.log";
  const std::vector<uint8_t>& dict = dictionary();
  if (!fuzz::write_file(base + ".d", dict.data(), dict.size())) return 0;
  std::vector<uint8_t> empty_index(kEmptyIndexBytes, 0);
  if (!fuzz::write_file(base + ".i", empty_index.data(), empty_index.size())) return 0;
  if (!fuzz::write_file(log_path, data, size)) return 0;
  if (!fuzz::write_file(base, nullptr, 0)) return 0;

  tlreset();
  tlfixtime(kTime);
  if (tlopen(log_path.c_str()) != 1) fuzz::finding("tlopen of an existing log failed");
  FileControlBlock* f = dopen(base.c_str(), "u");
  if (f == nullptr) fuzz::finding("dopen of the built-in file failed");
  f->log_flag = 1;
  const std::vector<uint8_t> a = fields("A00001", 7, "first"), a2 = fields("A00001", 9, "second");
  std::vector<uint8_t> buf(18);
  if (dinsert(a.data(), f) != 1 || dget(buf.data(), 1, f) != 1 || dupdate(a2.data(), f) != 1 || ddelete(f) != 1)
    fuzz::finding((std::string("a logged change failed: ") + derrmsg()).c_str());
  if (dclose(f) != 1) fuzz::finding("dclose failed");
  tlreset();

  std::vector<uint8_t> after;
  if (!read_all(log_path, after)) return 0;
  if (after.size() < size || !std::equal(data, data + size, after.begin()))
    fuzz::finding("the log's old bytes changed: the library must only append");
  if (!accepted) return 0;
  zdb::Log now;
  if (!zdb::parse_log(after.data(), after.size(), now, error))
    fuzz::finding(("the reader refuses what the library appended to a sound log: " + error).c_str());
  zdb::Log want = log;
  want.magic = true;
  zdb::LogRecord run;
  run.type = kLogRunStart;
  run.time = kTime;
  run.run_block.assign(24, 0);
  want.records.push_back(run);
  want.records.push_back(image(kLogAfterImage, kLogOpInsert, 1, a));
  want.records.push_back(image(kLogBeforeImage, kLogOpUpdate, 1, a));
  want.records.push_back(image(kLogAfterImage, kLogOpUpdate, 1, a2));
  want.records.push_back(image(kLogBeforeImage, kLogOpDelete, 1, a2));
  want.records.push_back(image(kLogFileClosed, kLogOpClose, 0, {}));
  if (zdb::encode_log(want) != after) fuzz::finding("the appended records are not the ones the changes wrote");
  return 0;
}
