// load: `zdb load N FILE.csv` inserts the records of a CSV file into data
// file N through the library, so every index is kept in step. The first
// line names the fields (a name may carry a subscript: amount[2]); fields
// not named are left zero. Every line is read and converted first, by the
// current country's formats, so a bad value refuses the whole load and
// changes nothing; an insert that then fails stops the load after the
// records already inserted, and says how many.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "csv.h"
#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "stop.h"

namespace zdb {

int load_command(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zdb load N FILE.csv\n", stderr);
    return 1;
  }
  const std::string name = argv[1], csv = argv[2];
  std::ifstream in(csv, std::ios::binary);
  if (!in) {
    complain("can't read " + csv + ": " + std::strerror(errno));
    return 1;
  }
  std::vector<std::string> header, row;
  std::string error;
  if (!read_csv_record(in, header, error) || header.empty()) {
    complain(csv + ": line 1: " + (error.empty() ? "no header line naming the fields" : error));
    return 1;
  }
  OpenFile file(name.c_str(), Use::Change);
  FileControlBlock* f = file.get();
  if (f == nullptr) return 1;
  std::vector<const char*> names;
  for (const std::string& h : header) names.push_back(h.c_str());
  names.push_back(nullptr);
  int32_t size = dblist(names.data(), f);
  if (size < 0) {
    complain(csv + ": line 1: " + derrmsg());
    return 1;
  }
  const std::vector<FieldMap>& map = *f->field_list;
  std::vector<std::vector<uint8_t>> records;
  int line = 1;
  while (true) {
    ++line;
    if (!read_csv_record(in, row, error)) {
      if (!error.empty()) {
        complain(csv + ": line " + std::to_string(line) + ": " + error);
        return 1;
      }
      break;
    }
    if (row.size() == 1 && row[0].empty()) continue;  // a blank line
    if (row.size() != header.size()) {
      complain(csv + ": line " + std::to_string(line) + ": " + std::to_string(row.size()) +
               " fields, the header names " + std::to_string(header.size()));
      return 1;
    }
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < row.size(); ++i) {
      const FieldMap& m = map[i];
      if (!text_to_field(row[i], m.type, m.length, b.data() + m.buffer_offset, error)) {
        complain(csv + ": line " + std::to_string(line) + ": field " + header[i] + ": " + error);
        return 1;
      }
    }
    records.push_back(std::move(b));
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (stop_requested()) {
      // Between two records: the file is closed whole, with its indexes.
      bool closed = dclose(file.release()) == 1;
      complain(name + ": " + stopped_by() + " after " + std::to_string(i) + " of " +
               std::to_string(records.size()) + " records loaded" +
               (closed ? "; the file is closed and sound" : std::string("; ") + derrmsg()));
      return 1;
    }
    if (dinsert(records[i].data(), f) < 0) {
      complain(name + ": record of line " + std::to_string(i + 2) + ": " + derrmsg() + " (" +
               std::to_string(i) + " records loaded before it)");
      return 1;
    }
  }
  // The close writes out what the library still holds: its failure is the
  // load's failure.
  if (dclose(file.release()) != 1) {
    complain(name + ": " + derrmsg() + " (the records were inserted; `zdb check' tells whether the indexes need `zdb reindex')");
    return 1;
  }
  return 0;
}

}  // namespace zdb
