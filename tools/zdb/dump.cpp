// dump: `zdb dump [--format csv|json|table] N` writes the active records
// of data file N on the standard output, in record-number order, with
// every field but sub-fields (which only repeat part of their field):
//   csv    a header line naming the fields (array elements one by one, as
//          name[i]), then one line per record, values in forms that load
//          reads back exactly (see value_text.h);
//   json   JSON Lines: one object per record, typed (see record_json.h),
//          which `zdb load --format json` reads back;
//   table  an aligned table with a header, for reading at the terminal,
//          which `zdb load --format table` reads back (see table.h).
// It only reads: a missing index file is not made anew for it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "csv.h"
#include "d/d.h"
#include "d/drec.h"
#include "dt/dt.h"
#include "err/derror.h"
#include "file_state.h"
#include "record_json.h"
#include "table.h"

namespace zdb {
namespace {

bool put(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) >= 0) return true;
  complain("can't write the dump");
  return false;
}

bool numeric(int type) {
  return type == kTypeInteger || type == kTypeLong || type == kTypeReal || type == kTypeMoney;
}

enum class Format { kCsv, kJson, kTable };

// Walks the active records: each() sees every record's buffer.
template <typename Each>
bool each_record(FileControlBlock* f, std::vector<uint8_t>& b, Each each) {
  for (int32_t r = dfind(b.data(), f); r > 0; r = dfindn(b.data(), f))
    if (!each()) return false;
  if (derror() != derr::kEof) {
    complain(derrmsg());
    return false;
  }
  return true;
}

}  // namespace

int dump_command(int argc, char** argv) {
  Format format = Format::kCsv;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    if (a == "--format" && i + 1 < argc) value = argv[++i];
    else if (a.rfind("--format=", 0) == 0) value = a.substr(9);
    else {
      args.push_back(a);
      continue;
    }
    if (value == "csv") format = Format::kCsv;
    else if (value == "json") format = Format::kJson;
    else if (value == "table") format = Format::kTable;
    else {
      return wrong_use("dump", "unknown dump format `" + value + "' (csv, json or table)");
    }
  }
  if (args.size() != 1) {
    return wrong_use("dump");
  }
  ReadOpen file(args[0]);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  const std::vector<DumpField> fields = dump_fields(*f->dictionary);
  const std::vector<std::string> names = dump_names(fields);
  const int32_t size = list_fields(f, names);
  if (size < 0) {
    complain(derrmsg());
    return 1;
  }
  std::vector<uint8_t> b(static_cast<size_t>(size) + 1, 0);
  const std::vector<FieldMap>& map = *f->field_list;
  auto text_of = [&](size_t i) { return field_to_text(b.data() + map[i].buffer_offset, map[i].type, map[i].length); };
  bool ok = true;
  if (format == Format::kCsv) {
    ok = put(csv_record(names) + "\n");
    std::vector<std::string> values(names.size());
    ok = ok && each_record(f, b, [&] {
      for (size_t i = 0; i < map.size(); ++i) values[i] = text_of(i);
      return put(csv_record(values) + "\n");
    });
  } else if (format == Format::kJson) {
    ok = each_record(f, b, [&] {
      std::string line = "{";
      size_t m = 0;
      for (size_t k = 0; k < fields.size(); ++k) {
        line += (k ? "," : "") + json_string(fields[k].name) + ":";
        if (fields[k].array) line += "[";
        for (int e = 0; e < fields[k].elements; ++e, ++m) {
          if (e) line += ",";
          line += field_to_json(b.data() + map[m].buffer_offset, map[m].type, map[m].length);
        }
        if (fields[k].array) line += "]";
      }
      return put(line + "}\n");
    });
  } else {
    // Two walks: the first measures the columns, the second prints.
    std::vector<size_t> width(names.size());
    std::vector<bool> right(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      width[i] = std::max<size_t>(1, table_columns(table_cell(names[i])));
      right[i] = numeric(map[i].type);
    }
    ok = each_record(f, b, [&] {
      bool all_empty = true;
      for (size_t i = 0; i < map.size(); ++i) {
        std::string cell = table_cell(text_of(i));
        all_empty = all_empty && cell.empty();
        width[i] = std::max(width[i], table_columns(cell));
      }
      if (all_empty && !width.empty()) width[0] = std::max<size_t>(width[0], 2);  // written ""
      return true;
    });
    std::vector<std::string> cells(names.size());
    for (size_t i = 0; i < names.size(); ++i) cells[i] = table_cell(names[i]);
    ok = ok && put(table_line(cells, width, right) + "\n");
    for (size_t i = 0; i < names.size(); ++i) cells[i] = std::string(width[i], '-');
    ok = ok && put(table_line(cells, width, right) + "\n");
    ok = ok && each_record(f, b, [&] {
      for (size_t i = 0; i < map.size(); ++i) cells[i] = table_cell(text_of(i));
      return put(table_line(cells, width, right) + "\n");
    });
  }
  if (!ok) return 1;
  if (std::fflush(stdout) != 0) {
    complain("can't write the dump");
    return 1;
  }
  return 0;
}

}  // namespace zdb
