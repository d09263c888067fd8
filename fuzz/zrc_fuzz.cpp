// zrc_fuzz: report-language source from the fuzzer, compiled by zrc against
// fixed in-memory dictionaries (no files). A source that compiles must give
// a compiled report that zar's loader and code checks accept, whose -S
// listing assembles back to the same bytes.
#include <cstring>
#include <string>
#include <vector>

#include "compile.h"
#include "fuzz_support.h"
#include "load_report.h"
#include "zasm.h"

namespace {

FieldEntry field(const char* name, uint16_t type, uint16_t size, uint16_t count, uint16_t number, bool sub = false) {
  FieldEntry e;
  std::strncpy(e.name, name, sizeof e.name - 1);
  e.type = type;
  e.element_size = size;
  e.element_count = count;
  e.length = static_cast<uint16_t>(size * count);
  e.number = number;
  e.subfield_flag = sub ? 1 : 0;
  return e;
}

// "stock" has a key of one field, "log" none; any other path is missing.
bool fixed_dictionary(const std::string& path, Dictionary* dict, std::string* where, std::string* error) {
  Dictionary d;
  if (path == "log") {
    d.fields = {field("when", kTypeTime, 4, 1, 1), field("text", kTypeString, 40, 1, 2)};
  } else if (path == "stock" || path == "prices") {
    d.fields = {field("code", kTypeChar, 6, 1, 1),  field("group", kTypeChar, 2, 1, 2, true),
                field("qty", kTypeInteger, 2, 1, 3), field("price", kTypeMoney, 8, 1, 4),
                field("sales", kTypeMoney, 8, 12, 5), field("day", kTypeDate, 4, 1, 6),
                field("done", kTypeBoolean, 1, 1, 7), field("count", kTypeLong, 4, 1, 8)};
    IndexRecord key{};
    key.fill(0);
    key[0] = 1;
    d.indexes.push_back(key);
  } else {
    *error = "no such file";
    return false;
  }
  d.header.field_count = static_cast<uint16_t>(d.fields.size());
  *dict = d;
  *where = path + ".d";
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string source(reinterpret_cast<const char*>(data), size);
  ReportModel model;
  Diagnostics diag;
  const bool ok = compile_report(source, fixed_dictionary, &model, &diag);
  (void)diag.format("fuzz.zr", source);
  if (!ok) {
    if (diag.errors() == 0) fuzz::finding("a compile failed without an error message");
    return 0;
  }
  const std::vector<uint8_t> bytes = write_report(model);
  ReportImage image;
  std::string message;
  if (!load_report(bytes.data(), bytes.size(), "fuzz.rpt", image, &message))
    fuzz::finding("zar's loader refuses a report that zrc compiled");
  std::string listing, error;
  if (!report_listing(bytes, "fuzz.zr", source, &listing, &error)) fuzz::finding("zrc -S cannot list its own report");
  std::vector<uint8_t> again;
  if (!assemble_report(listing, &again, &error)) fuzz::finding("the listing of a compiled report does not assemble");
  if (again != bytes) fuzz::finding("the listing of a compiled report assembles to other bytes");
  return 0;
}
