// make_directory_seeds: writes the seed inputs of directory_fuzz. A data
// base directory and a logical file directory are filled through the
// library's record routines (so the files are what the library really
// writes) and packed, with names to open, in the target's input form. Run
// from the build:
//   make_directory_seeds DIR
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "db/db.h"
#include "directory_schemas.h"
#include "schema.h"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Clears the whole field first, so no old bytes follow the text. Text of width bytes or more fills
// the field and leaves no terminator.
void put(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  std::memcpy(field, text, std::min(width, std::strlen(text)));
}

// Makes the directory file at base under schema_text with the records.
template <class Entry>
bool make(const std::string& base, const char* schema_text, std::vector<Entry> records) {
  zdb::Schema s;
  std::string error;
  if (!zdb::parse_schema(schema_text, s, error)) return false;
  std::vector<uint8_t> dict = zdb::encode_dictionary(s.dict);
  // The temporary stream is closed at the end of this statement, so the dictionary is complete on
  // disk before dopen reads it.
  std::ofstream(base + ".d", std::ios::binary).write(reinterpret_cast<const char*>(dict.data()), dict.size());
  unlink(base.c_str());
  unlink((base + ".i").c_str());
  FileControlBlock* f = dopen(base.c_str(), "w");
  if (f == nullptr) return false;
  // Each entry goes to dinsert as raw bytes, so the struct layout must match the schema's field
  // order and widths: for the data base directory 32 + 64 + 45 + 71 = 212 bytes.
  for (Entry& e : records)
    if (dinsert(reinterpret_cast<uint8_t*>(&e), f) < 0) return false;
  return dclose(f) == 1;
}

// Low byte first, as fuzz::Input::word reads it: 300 (0x012C) becomes 2C 01. Only 16 bits are
// kept, so the caller must rule out larger sizes.
void word(std::vector<uint8_t>& out, size_t n) {
  out.push_back(static_cast<uint8_t>(n & 0xFF));
  out.push_back(static_cast<uint8_t>(n >> 8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_directory_seeds DIR\n", stderr);
    return 1;
  }
  std::string out_dir = argv[1];
  char tmpl[] = "/tmp/zardirseeds.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::string dbase = std::string(tmpl) + "/dbase";
  const std::string lfile = std::string(tmpl) + "/lfile";

  std::vector<DataBaseEntry> bases(3);
  put(bases[0].name, 32, "stock");
  put(bases[0].directory, 45, ".");
  put(bases[1].name, 32, "sales");
  put(bases[1].directory, 45, ".");
  put(bases[1].log_path, 71, "journal");
  put(bases[2].name, 32, "wide");
  // Fills 44 of the field's 45 bytes, the longest directory that still leaves room for a
  // terminator.
  std::memset(bases[2].directory, 'd', 44);
  std::vector<LogicalFileEntry> files(5);
  // Data base, logical name and path. The last row's logical name equals its path, so "pfile" can
  // mean either the plain file or a logical file of stock.
  const char* rows[][3] = {{"stock", "parts", "pfile"},
                           {"stock", "orders", "orders"},
                           {"sales", "parts", "pfile"},
                           {"sales", "rates", "/nonexistent/rates"},
                           {"stock", "pfile", "pfile"}};
  for (size_t i = 0; i < files.size(); ++i) {
    put(files[i].database_name, 32, rows[i][0]);
    put(files[i].logical_name, 32, rows[i][1]);
    put(files[i].path, 71, rows[i][2]);
    // Only row 2, sales~parts, is logged; its data base is also the only one given a log path.
    files[i].log_flag = i == 2 ? 1 : 0;
  }
  if (!make(dbase, fuzz::kDbaseSchema, bases) || !make(lfile, fuzz::kLfileSchema, files)) return 1;
  // The target reads the four parts by position, so this order must stay: data then index of the
  // data base directory, then the same for the logical files.
  const std::vector<uint8_t> parts[4] = {read_all(dbase), read_all(dbase + ".i"), read_all(lfile),
                                         read_all(lfile + ".i")};

  struct Seed {
    const char* file;
    uint8_t flags;
    const char* name;
    const char* dbase;
  };
  // Flag 1 makes the target set DBASE to the last column; with 0 it unsets DBASE. So "plain" and
  // "conflict" open the same name, without and with stock as the current data base.
  const Seed seeds[] = {
      {"explicit", 0, "stock~parts", ""},   {"current", 1, "parts", "stock"},
      {"tilde", 1, "~orders", "stock"},     {"logged", 1, "sales~parts", ""},
      {"absolute", 0, "sales~rates", ""},   {"plain", 0, "pfile", ""},
      {"conflict", 1, "pfile", "stock"},
      {"unknown", 1, "nothing", "stock"},   {"badname", 0, "stock~a/b", ""},
      {"missing", 0, "stock2~parts", ""},   {"wide", 0, "wide~parts", ""},
  };
  for (const Seed& s : seeds) {
    std::vector<uint8_t> seed{s.flags};
    for (const std::vector<uint8_t>& p : parts) {
      // The length word holds at most 65535; a longer part would be split at the wrong place.
      if (p.size() > 65535) return 1;
      word(seed, p.size());
      seed.insert(seed.end(), p.begin(), p.end());
    }
    // The extra byte copies the terminator at which the target's text() stops, so an empty DBASE
    // value still takes one zero byte.
    seed.insert(seed.end(), s.name, s.name + std::strlen(s.name) + 1);
    seed.insert(seed.end(), s.dbase, s.dbase + std::strlen(s.dbase) + 1);
    std::ofstream(out_dir + "/" + s.file, std::ios::binary).write(reinterpret_cast<const char*>(seed.data()), seed.size());
  }
  // rmdir removes only an empty directory, so all six files go first.
  for (const std::string& b : {dbase, lfile})
    for (const char* ext : {"", ".d", ".i"}) unlink((b + ext).c_str());
  rmdir(tmpl);
  return 0;
}
