// schema_fuzz: zdb schema text from the fuzzer. A schema that parses is
// encoded, printed back and parsed again, and both encodings must be the
// same bytes (what describe prints, create reads); the encoded dictionary
// is then opened as the dictionary of an empty data file.
#include <string>
#include <vector>

#include "d/d.h"
#include "fuzz_support.h"
#include "schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zdb::Schema schema;
  std::string error;
  if (!zdb::parse_schema(text, schema, error)) return 0;
  std::vector<uint8_t> bytes = zdb::encode_dictionary(schema.dict);
  std::string printed = zdb::print_schema(schema.dict, schema.file.empty() ? "f" : schema.file);
  zdb::Schema again;
  if (!zdb::parse_schema(printed, again, error)) fuzz::finding("the printed schema does not parse");
  if (zdb::encode_dictionary(again.dict) != bytes) fuzz::finding("the printed schema encodes to other bytes");

  static const std::string base = fuzz::scratch_dir() + "/schema";
  if (!fuzz::write_file(base + ".d", bytes.data(), bytes.size())) return 0;
  if (!fuzz::write_file(base, nullptr, 0)) return 0;
  ::unlink((base + ".i").c_str());
  FileControlBlock* f = dopen(base.c_str(), "r");
  if (f != nullptr) dclose(f);
  return 0;
}
