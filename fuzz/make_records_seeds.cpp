// make_records_seeds: writes the seed inputs of records_fuzz. For each of
// its dictionaries a few records are inserted through the library (so the
// data and index files are what the record routines really write), and the
// two files are packed in the target's input form. Run from the build:
//   make_records_seeds DIR
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "records_schemas.h"
#include "schema.h"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_records_seeds DIR\n", stderr);
    return 1;
  }
  std::string out_dir = argv[1];
  char tmpl[] = "/tmp/zarseeds.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  std::string base = std::string(tmpl) + "/rec";
  for (int which = 0; which < fuzz::kRecordSchemaCount; ++which) {
    for (int count : {0, 3, 40}) {
      zdb::Schema s;
      std::string error;
      if (!zdb::parse_schema(fuzz::kRecordSchemas[which], s, error)) return 1;
      std::vector<uint8_t> dict = zdb::encode_dictionary(s.dict);
      std::ofstream(base + ".d", std::ios::binary).write(reinterpret_cast<const char*>(dict.data()), dict.size());
      unlink(base.c_str());
      unlink((base + ".i").c_str());
      FileControlBlock* f = dopen(base.c_str(), "w");
      if (f == nullptr) return 1;
      std::vector<uint8_t> rec(f->record_length, 0);
      for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < rec.size(); ++j) rec[j] = static_cast<uint8_t>('a' + (i * 13 + j * 7) % 26);
        dinsert(rec.data(), f);
      }
      dclose(f);
      std::vector<uint8_t> data = read_all(base);
      std::vector<uint8_t> index = read_all(base + ".i");
      if (data.size() > 65535) return 1;
      for (int update : {0, 0x80}) {
        std::vector<uint8_t> seed;
        seed.push_back(static_cast<uint8_t>(which | update));
        seed.push_back(static_cast<uint8_t>(data.size() & 0xFF));
        seed.push_back(static_cast<uint8_t>(data.size() >> 8));
        seed.insert(seed.end(), data.begin(), data.end());
        seed.insert(seed.end(), index.begin(), index.end());
        std::string name = out_dir + "/s" + std::to_string(which) + "_" + std::to_string(count) + (update ? "u" : "r");
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(seed.data()), seed.size());
      }
    }
  }
  for (const char* n : {"/rec", "/rec.d", "/rec.i"}) unlink((std::string(tmpl) + n).c_str());
  rmdir(tmpl);
  return 0;
}
