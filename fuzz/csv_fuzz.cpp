// csv_fuzz: CSV text from the fuzzer, read record by record as `zdb load`
// reads it. Each field is converted to every field type (into a buffer of
// exactly the field's length) and, when that succeeds, back to text and as
// JSON, both of which must convert back to the same bytes; each field is
// also read as a JSON line and, as a table cell, must read back as itself;
// each record written out again as CSV must read back as the same fields;
// the whole input read by the block reader, with a small block, gives the
// same records, errors and line counts; and the whole input is also read
// as a table.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "csv.h"
#include "json.h"
#include "record_json.h"
#include "table.h"
#include "dt/dt.h"
#include "fuzz_support.h"

namespace {

struct FieldKind {
  int type;
  int length;
};

const FieldKind kKinds[] = {
    {kTypeChar, 10}, {kTypeString, 10}, {kTypeInteger, 2}, {kTypeLong, 4},  {kTypeDate, 4},
    {kTypeTime, 4},  {kTypeMoney, 8},   {kTypeReal, 8},    {kTypeReal, 4},  {kTypeBoolean, 1},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> fields;
  std::string error;
  for (int records = 0; records < 1000 && zdb::read_csv_record(in, fields, error); ++records) {
    std::string line = zdb::csv_record(fields);
    for (size_t i = 0; i < fields.size(); ++i) {
      for (const FieldKind& k : kKinds) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[k.length]);
        std::string why;
        if (!zdb::text_to_field(fields[i], k.type, k.length, out.get(), why)) continue;
        std::unique_ptr<uint8_t[]> again(new uint8_t[k.length]);
        std::string text = zdb::field_to_text(out.get(), k.type, k.length);
        if (!zdb::text_to_field(text, k.type, k.length, again.get(), why) ||
            std::memcmp(out.get(), again.get(), k.length) != 0)
          fuzz::finding("a value written as text reads back otherwise");
        zdb::JsonObject obj;
        if (!zdb::parse_json_object("{\"v\":" + zdb::field_to_json(out.get(), k.type, k.length) + "}", obj, why) ||
            obj.size() != 1 || !zdb::json_to_field(obj[0].second, k.type, k.length, again.get(), why) ||
            std::memcmp(out.get(), again.get(), k.length) != 0)
          fuzz::finding("a value written as JSON reads back otherwise");
      }
      {
        std::istringstream one("v\n-\n" + zdb::table_line({zdb::table_cell(fields[i])}, {1}, {false}) + "\n");
        zdb::TableReader table(one);
        std::vector<std::string> names, values;
        std::string why;
        if (!table.header(names, why) || !table.record(values, why) || values.size() != 1 || values[0] != fields[i])
          fuzz::finding("a value written as a table cell reads back otherwise");
      }
      zdb::JsonObject members;
      std::string why;
      if (zdb::parse_json_object(fields[i], members, why))
        for (const auto& m : members)
          for (const FieldKind& k : kKinds) {
            std::unique_ptr<uint8_t[]> out(new uint8_t[k.length]);
            (void)zdb::json_to_field(m.second, k.type, k.length, out.get(), why);
          }
    }
    line += '\n';
    std::istringstream again(line);
    std::vector<std::string> back;
    std::string e2;
    if (!zdb::read_csv_record(again, back, e2) || back != fields) fuzz::finding("a record written as CSV reads back otherwise");
  }
  {
    std::istringstream one(std::string(reinterpret_cast<const char*>(data), size));
    std::istringstream two(std::string(reinterpret_cast<const char*>(data), size));
    zdb::CsvReader reader(two, 1 + size % 7);
    std::vector<std::string> a, b;
    std::string ea, eb;
    long la = 0, lb = 0;
    for (int records = 0; records < 1000; ++records) {
      size_t n = 0;
      const bool got_a = zdb::read_csv_record(one, a, ea, &la), got_b = reader.next(b, &n, eb, &lb);
      b.resize(n);
      if (got_a != got_b || ea != eb || la != lb || (got_a && a != b))
        fuzz::finding("the block reader reads a record otherwise");
      if (!got_a) break;
    }
  }
  std::istringstream whole(std::string(reinterpret_cast<const char*>(data), size));
  zdb::TableReader table(whole);
  std::vector<std::string> names, values;
  if (table.header(names, error))
    for (int records = 0; records < 1000 && table.record(values, error); ++records) {
    }
  return 0;
}
