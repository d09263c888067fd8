// recover_fuzz: the fuzzer's bytes as a transaction log for `zdb recover`.
// Input: one flags byte (bit 0: --undo), then the log file.
//
// A fixed data base "shop" lives in the target's scratch directory: the
// data base and logical file directories, an indexed file items (code
// char 6, qty long; records a1 1, a2 2, a3 3) and a sequential file notes
// with the reuse flag (when long, text char 8; records 1 x, 2 y), both
// logged. Before each input the files are put back as they were.
//
// Promises: recover never crashes and ends with 0 or 1. When it ends with
// 1 (a log it refuses), every data file keeps every byte. When it ends
// with 0, every file it names checks clean (`zdb check`).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "d/d.h"
#include "d/drec.h"
#include "db/db.h"
#include "err/derror.h"
#include "fuzz_support.h"
#include "schema.h"

void zdb::complain(const std::string&) {}
int zdb::wrong_use(const char*, const std::string&) { return 2; }

namespace {

struct Made {
  std::string dir;
  std::map<std::string, std::vector<uint8_t>> data;  // path -> bytes of the data files as made
};

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.insert(out.end(), b, b + n);
  std::fclose(f);
  return out;
}

void make_file(const std::string& path, const char* schema, const std::vector<std::vector<uint8_t>>& records) {
  zdb::Schema s;
  std::string error;
  if (!zdb::parse_schema(schema, s, error)) fuzz::finding(("a built-in schema does not parse: " + error).c_str());
  std::vector<uint8_t> dict = zdb::encode_dictionary(s.dict);
  if (!fuzz::write_file(path + ".d", dict.data(), dict.size()) || !fuzz::write_file(path, nullptr, 0))
    fuzz::finding("can't write the data base's files");
  FileControlBlock* f = dopen(path.c_str(), "u");
  if (f == nullptr) fuzz::finding(("can't open a built-in file: " + std::string(derrmsg())).c_str());
  for (const std::vector<uint8_t>& r : records) {
    std::vector<uint8_t> b = r;
    b.resize(f->record_length, 0);
    if (dinsert(b.data(), f) < 0) fuzz::finding("can't insert into a built-in file");
  }
  dclose(f);
}

std::vector<uint8_t> text_field(const char* text, size_t width) {
  std::vector<uint8_t> out(width, 0);
  std::memcpy(out.data(), text, std::min(width, std::strlen(text)));
  return out;
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> long_le(int32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

const Made& made() {
  static Made m;
  if (!m.dir.empty()) return m;
  m.dir = fuzz::scratch_dir();
  const std::string lib = m.dir + "/lib", data = m.dir + "/data";
  std::string cmd_lib = lib + "/dbase";
  std::error_code ec;
  std::filesystem::create_directories(cmd_lib, ec);
  std::filesystem::create_directories(data, ec);
  // What recover says on success is no part of the promises.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz::finding("can't quiet the standard output");
  setenv("TESRA", lib.c_str(), 1);
  setenv("DBASE", "shop", 1);
  tesradir_reset();
  dbreset();
  // The directories: their data parts as stored.
  std::vector<uint8_t> base = join(join(join(text_field("shop", 32), text_field("", 64)), text_field(data.c_str(), 45)),
                                   text_field((m.dir + "/journal").c_str(), 71));
  make_file(cmd_lib + "/dbase",
            "access indexed\nfield name string 32\nfield reserved string 64\nfield directory string 45\n"
            "field log string 71\nkey name\n",
            {base});
  auto lfile = [](const char* logical) {
    std::vector<uint8_t> e = join(join(join(text_field("shop", 32), text_field(logical, 32)), text_field("", 64)),
                                  text_field(logical, 71));
    e.push_back(1);
    return e;
  };
  make_file(cmd_lib + "/lfile",
            "access indexed\nfield database string 32\nfield logical string 32\nfield reserved string 64\n"
            "field path string 71\nfield logged boolean\nkey database logical\n",
            {lfile("items"), lfile("notes")});
  make_file(data + "/items", "access indexed\nfield code char 6\nfield qty long\nkey code\n",
            {join(text_field("a1", 6), long_le(1)), join(text_field("a2", 6), long_le(2)),
             join(text_field("a3", 6), long_le(3))});
  make_file(data + "/notes", "reuse\nfield when long\nfield text char 8\n",
            {join(long_le(1), text_field("x", 8)), join(long_le(2), text_field("y", 8))});
  for (const char* n : {"/items", "/items.i", "/notes"}) m.data[data + n] = read_file(data + n);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const Made& m = made();
  fuzz::Input in(bytes, size);
  const bool undo = (in.byte() & 1) != 0;
  std::vector<uint8_t> log = in.rest();
  for (const auto& [path, b] : m.data) fuzz::write_file(path, b.data(), b.size());
  const std::string log_path = m.dir + "/journal";
  fuzz::write_file(log_path, log.data(), log.size());
  std::vector<std::string> args = {"recover"};
  if (undo) args.push_back("--undo");
  args.push_back(log_path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = zdb::recover_command(static_cast<int>(args.size()), argv.data());
  (void)derror();
  if (status != 0 && status != 1) fuzz::finding("recover ended with neither 0 nor 1");
  // ZAR_RECOVER_FUZZ_SAY=1: which inputs recover and which are refused.
  if (const char* say = std::getenv("ZAR_RECOVER_FUZZ_SAY"); say != nullptr && *say == '1')
    std::fprintf(stderr, "recover_fuzz: %s\n", status == 0 ? "recovered" : "refused");
  if (status == 1) {
    for (const auto& [path, b] : m.data)
      if (read_file(path) != b) fuzz::finding(("a refused log changed " + path).c_str());
  } else {
    for (const char* n : {"/data/items", "/data/notes"}) {
      std::string report;
      if (zdb::check_file(m.dir + n, report) != 0) fuzz::finding(("a recovered file does not check: " + report).c_str());
    }
  }
  if (read_file(log_path) != log) fuzz::finding("recover wrote to the log");
  return 0;
}
