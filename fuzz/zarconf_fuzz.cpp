// zarconf_fuzz: the runtime's configuration file from fuzzed bytes. Input:
// a selector byte; with its bit 0 a 16-bit length and that many bytes of
// dictionary (zarconf.d), else the fixed dictionary of
// examples/config/zarconf.schema; the rest is the data file zarconf, in a
// library directory of the target's own. read_configuration_settings reads
// it.
//
// Promise: the settings are exactly the built-in defaults (66 80 4 63 -1 0
// 0) or exactly the seven fields of the file's first record, decoded here
// on their own: the dictionary's record length, data offset, reuse flag,
// access method and record count (as dopen reads them) say where records
// lie; the first complete record with status "a" among those the library
// counts gives the fields when its data part holds the 13-byte layout, and
// with no such record the defaults stand. Nothing is read or written out
// of bounds (the data part may be far longer than 13 bytes).
#include <cstdlib>
#include <string>
#include <vector>

#include "d/d.h"
#include "db/db.h"
#include "dt/dt.h"
#include "err/derror.h"
#include "fuzz_support.h"
#include "run_settings.h"
#include "schema.h"

namespace {

constexpr char kSchema[] =
    "file zarconf\n"
    "field pagelength integer\nfield pagewidth integer\nfield firstline integer\n"
    "field lastline integer\nfield maxpages integer\nfield skippages integer\n"
    "field nooutput boolean\n";

struct Seven {
  int16_t v[7];
  bool operator==(const Seven&) const = default;
};

constexpr Seven kDefaults{{66, 80, 4, 63, -1, 0, 0}};

const std::string& library_dir() {
  static const std::string dir = [] {
    std::string d = fuzz::scratch_dir();
    setenv("TESRA", d.c_str(), 1);
    tesradir_reset();
    return d;
  }();
  return dir;
}

const std::vector<uint8_t>& fixed_dictionary() {
  static const std::vector<uint8_t> bytes = [] {
    zdb::Schema s;
    std::string error;
    if (!zdb::parse_schema(kSchema, s, error)) fuzz::finding("the fixed schema does not parse");
    return zdb::encode_dictionary(s.dict);
  }();
  return bytes;
}

int16_t word_at(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// What the first record should give, from the file's bytes and the
// dictionary values that dopen read.
Seven expected(const std::vector<uint8_t>& data, const FileControlBlock& f) {
  const size_t length = f.record_length, offset = f.data_offset;
  if (length == 0 || length <= offset || length - offset < 13) return kDefaults;
  const bool reuse = (f.flags & kFlagReuse) != 0;
  // The records the library counts: a hashed file's slots, else the size
  // in records, rounded up (less the control record with reuse).
  int64_t count = 0;
  if (f.access_method == kHashed) {
    count = f.record_count;
  } else {
    count = static_cast<int64_t>((data.size() + length - 1) / length);
    if (reuse && count > 0) --count;
  }
  for (int64_t n = 1; n <= count; ++n) {
    const size_t start = static_cast<size_t>(reuse ? n : n - 1) * length;
    if (start + length > data.size()) break;  // the rest cannot be read whole
    if (data[start] != 'a') continue;
    const uint8_t* r = data.data() + start + offset;
    Seven s{};
    for (int i = 0; i < 6; ++i) s.v[i] = word_at(r + 2 * i);
    s.v[6] = static_cast<int8_t>(r[12]);
    return s;
  }
  return kDefaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = library_dir() + "/zarconf";
  fuzz::Input in(data, size);
  const uint8_t selector = in.byte();
  std::vector<uint8_t> dictionary = fixed_dictionary();
  if (selector & 1) dictionary = in.bytes(in.word());
  const std::vector<uint8_t> file = in.rest();
  if (!fuzz::write_file(base + ".d", dictionary.data(), dictionary.size())) return 0;
  if (!fuzz::write_file(base, file.data(), file.size())) return 0;
  ::unlink((base + ".i").c_str());

  // The dictionary's values as the library reads them.
  Seven want = kDefaults;
  if (FileControlBlock* f = dopen(base.c_str(), "r")) {
    want = expected(file, *f);
    dclose(f);
  }
  derror();
  ::unlink((base + ".i").c_str());  // an index file made by that open

  RunSettings s{};
  s.page_length = s.page_width = s.first_line = s.last_line = 12345;
  s.max_pages = s.skip_pages = s.no_output = 12345;
  read_configuration_settings(s);
  const Seven got{{s.page_length, s.page_width, s.first_line, s.last_line, s.max_pages, s.skip_pages, s.no_output}};
  if (!(got == kDefaults) && !(got == want)) fuzz::finding("settings are neither the defaults nor the first record");
  if (!(got == want)) fuzz::finding("settings differ from the first record decoded on its own");
  if (derror() != 0) fuzz::finding("a failure was left pending");
  return 0;
}
