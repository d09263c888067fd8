// config_files: the runtime's configuration file and the country data file
// made for tests, from the example schemas in examples/config, with records
// put in through the library (so the index of the country file is sound),
// and the raw bytes of both records built field by field.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/drec.h"
#include "err/derror.h"
#include "schema.h"

namespace configtest {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The example schema text (examples/config/NAME.schema).
inline std::string example(const std::string& name) {
  return read_text(std::string(CONFIG_EXAMPLES_DIR) + "/" + name);
}

// The dictionary of a schema text, with its record length and data offset
// changed when given (to make files whose records do not fit the layout).
inline Dictionary dictionary_of(const std::string& schema_text, int record_length = -1) {
  zdb::Schema s;
  std::string error;
  EXPECT_TRUE(zdb::parse_schema(schema_text, s, error)) << error;
  if (record_length >= 0) s.dict.header.record_length = static_cast<uint16_t>(record_length);
  return s.dict;
}

// The schema text without the line that declares field name (a dictionary
// whose records are shorter than the layout).
inline std::string without_field(const std::string& schema_text, const std::string& name) {
  std::string out;
  size_t at = 0;
  while (at < schema_text.size()) {
    size_t end = schema_text.find('\n', at);
    if (end == std::string::npos) end = schema_text.size();
    std::string line = schema_text.substr(at, end - at);
    if (line.rfind("field " + name + " ", 0) != 0) out += line + "\n";
    at = end + 1;
  }
  return out;
}

// Makes the data file at path with the dictionary, its index file when it
// has indexes, and the given records (each the data part of one record),
// inserted through the library. True when every insert succeeded.
inline bool make_file(const std::string& path, const Dictionary& dict,
                      const std::vector<std::vector<uint8_t>>& records) {
  write_bytes(path + ".d", zdb::encode_dictionary(dict));
  write_bytes(path, {});
  if (dict.header.access_method == kIndexed || dict.header.highest_index > 0) {
    if (dmakeix((path + ".i").c_str()) == 0) return false;
  }
  FileControlBlock* f = dopen(path.c_str(), "u");
  if (f == nullptr) return false;
  bool ok = true;
  const size_t part = f->record_length > f->data_offset ? f->record_length - f->data_offset : 0;
  for (std::vector<uint8_t> r : records) {
    r.resize(std::max(part, r.size()), 0);
    ok = dinsert(r.data(), f) > 0 && ok;
  }
  ok = dclose(f) == 1 && ok;
  derror();
  return ok;
}

// The seven page settings, as the configuration record holds them.
struct PageSettings {
  int16_t length, width, first, last, max_pages, skip_pages;
  int8_t no_output;
};

inline void put16(std::vector<uint8_t>& r, size_t at, int v) {
  r[at] = static_cast<uint8_t>(v & 0xff);
  r[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

// The 13-byte configuration record (little-endian words, a signed byte).
inline std::vector<uint8_t> config_record(const PageSettings& p) {
  std::vector<uint8_t> r(13, 0);
  put16(r, 0, p.length);
  put16(r, 2, p.width);
  put16(r, 4, p.first);
  put16(r, 6, p.last);
  put16(r, 8, p.max_pages);
  put16(r, 10, p.skip_pages);
  r[12] = static_cast<uint8_t>(p.no_output);
  return r;
}

// One country set as texts, for building records.
struct CountryTexts {
  std::string code, date, time, money, real, boolw, integer, currency;
  char point, thousands;
  int scale, dateorder;
  std::vector<std::string> months, monabbr, days, dayabbr, clock;
};

inline void put_text(std::vector<uint8_t>& r, size_t at, size_t width, const std::string& t) {
  std::memcpy(r.data() + at, t.data(), std::min(width, t.size()));
}

inline void put_list(std::vector<uint8_t>& r, size_t at, size_t width, const std::vector<std::string>& l) {
  for (size_t i = 0; i < l.size(); ++i) put_text(r, at + i * width, width, l[i]);
}

// The 796-byte country record of a set (texts longer than their field are
// cut, so they lose their terminator: that is how a damaged record is made).
inline std::vector<uint8_t> country_record(const CountryTexts& c) {
  std::vector<uint8_t> r(796, 0);
  put_text(r, 0, 10, c.code);
  put_text(r, 10, 40, c.date);
  put_text(r, 50, 40, c.time);
  put_text(r, 90, 50, c.money);
  put_text(r, 140, 50, c.real);
  put_text(r, 190, 10, c.boolw);
  put_text(r, 200, 50, c.integer);
  put_text(r, 250, 4, c.currency);
  r[254] = static_cast<uint8_t>(c.point);
  r[255] = static_cast<uint8_t>(c.thousands);
  put16(r, 256, c.scale);
  put16(r, 258, c.dateorder);
  put_list(r, 260, 20, c.months);
  put_list(r, 500, 4, c.monabbr);
  put_list(r, 548, 20, c.days);
  put_list(r, 688, 4, c.dayabbr);
  put_list(r, 716, 20, c.clock);
  return r;
}

// A German set, as the example data holds it (ASCII only).
inline CountryTexts german() {
  return {"DE", "ddd dd.mm.yyyy", "HH.mm \\U\\h\\r", "-###,###,###,##0.00 $", "-##,###,###,###,##0",
          "ja;nein", "-##########0", "EUR", ',', '.', 2, 1,
          {"Januar", "Februar", "Maerz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
           "November", "Dezember"},
          {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
          {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
          {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
          {"vorm.", "nachm.", "Mittag", "Mitternacht"}};
}

// The country data file's directory below a library directory, made when
// missing; returns the data file's path.
inline std::string country_path(const std::string& library_dir) {
  mkdir((library_dir + "/country").c_str(), 0700);
  mkdir((library_dir + "/country/data").c_str(), 0700);
  return library_dir + "/country/data/format";
}

}  // namespace configtest
