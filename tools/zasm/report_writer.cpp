// report_writer: writes a ReportModel as a compiled report file, one function
// per part, in the order the runtime's loader reads them.
#include "report_model.h"

#include "report_format.h"

namespace {

// Appends the parts of a report to one growing byte vector, all integers wider than a byte passing
// through one helper that stores them as two bytes. The code and each table begin with their entry
// count, so an empty table is just a zero word. The counts are cast to 16 bits, so the caller must
// keep each part small enough for one word. No offsets are stored; a reader finds a part only by
// having read those before it.
void word(std::vector<uint8_t>& out, int16_t v) {
  uint8_t b[2];
  put_le16(b, v);
  out.insert(out.end(), b, b + 2);
}

// The field has a fixed width: shorter names are filled up with zero bytes, and a name that fills
// it has no terminating zero. Bytes beyond the width are not written.
void name_field(std::vector<uint8_t>& out, const std::string& name) {
  for (int i = 0; i < kStoredNameBytes; ++i)
    out.push_back(i < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[i]) : 0);
}

void write_code(std::vector<uint8_t>& out, const ReportModel& m) {
  word(out, static_cast<int16_t>(m.code.size()));
  word(out, m.main_entry);
  for (int16_t w : m.code) word(out, w);
}

void write_file_table(std::vector<uint8_t>& out, const ReportModel& m) {
  word(out, static_cast<int16_t>(m.files.size()));
  // After the name each entry has 14 bytes, the reserved ones included; leaving any out would
  // shift all that follows.
  for (const ModelFile& f : m.files) {
    name_field(out, f.name);
    for (int i = 0; i < 4; ++i) out.push_back(0);  // reserved
    word(out, f.path_index);
    out.push_back(f.flags);
    out.push_back(0);  // reserved
    word(out, f.var_link);
    for (int i = 0; i < 4; ++i) out.push_back(0);  // reserved
  }
}

void write_var_table(std::vector<uint8_t>& out, const ReportModel& m) {
  word(out, static_cast<int16_t>(m.vars.size()));
  for (const ModelVar& v : m.vars) {
    name_field(out, v.name);
    word(out, v.link);
    word(out, v.file);
    word(out, static_cast<int16_t>(v.flags));
    word(out, v.type);
    word(out, v.length);
    word(out, v.esize);
    word(out, v.elements);
    word(out, v.total);
    word(out, v.total_subscript);
  }
}

void write_proc_table(std::vector<uint8_t>& out, const ReportModel& m) {
  word(out, static_cast<int16_t>(m.procs.size()));
  for (const ModelProc& p : m.procs) {
    name_field(out, p.name);
    word(out, p.start);
  }
}

void write_string_table(std::vector<uint8_t>& out, const ReportModel& m) {
  word(out, static_cast<int16_t>(m.strings.size()));
  for (const std::string& s : m.strings) {
    // The length counts the terminating zero: abc is stored as 4 and four bytes, an empty string
    // as 1 and a single zero.
    word(out, static_cast<int16_t>(s.size() + 1));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
}

void write_constant_table(std::vector<uint8_t>& out, const ReportModel& m) {
  word(out, static_cast<int16_t>(m.constants.size()));
  for (double d : m.constants) {
    uint8_t b[8];
    put_le_double(b, d);
    out.insert(out.end(), b, b + 8);
  }
}

}  // namespace

std::vector<uint8_t> write_report(const ReportModel& m) {
  std::vector<uint8_t> out;
  word(out, m.magic);
  write_code(out, m);
  write_file_table(out, m);
  write_var_table(out, m);
  write_proc_table(out, m);
  write_string_table(out, m);
  write_constant_table(out, m);
  return out;
}
