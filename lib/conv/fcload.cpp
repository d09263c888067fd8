// fcload: finds the country set with a given code. Returns 0 and copies the
// set to out when found, -2 when no set has the code.
//
// Where sets live: a code that starts with a decimal digit names one of the
// two built-in sets below (exact, case-sensitive comparison); any other code
// names a record of the country data file "/country/data/format" below the
// library directory (tesradir), keyed by the code: the file is opened
// read-only, the code (at most 10 characters) looked up by the primary key,
// the record decoded with fcdecode and the file closed. Any failure on that
// road (no file, no such record, a record too short for the layout, one
// whose code field is not the code asked for, or one that fcdecode refuses)
// is -2.
#include "conv/conv.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "db/db.h"
#include "err/derror.h"

namespace conv {
namespace {

const CountryFormat kBuiltIn[] = {
    {"01", "mm/dd/yy", "HH:mm:ss", "-###,###,###,##0.00",
     "-##,###,###,###,##0", "yes;no", "-##########0", "$", '.', ',', 2, 0,
     {"January", "February", "March", "April", "May", "June", "July",
      "August", "September", "October", "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
      "Nov", "Dec"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
      "Saturday"},
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
     {"AM", "PM", "Noon", "Midnight"}},
    {"39", "dd/mm/yy", "H\\h.mm.ss", "-###,###,###,##0",
     "-##,###,###,###,##0", "si;no", "-##########0", "L.", ',', '.', 0, 1,
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio",
      "agosto", "settembre", "ottobre", "novembre", "dicembre"},
     {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott",
      "nov", "dic"},
     {"domenica", "lunedi", "martedi", "mercoledi", "giovedi", "venerdi",
      "sabato"},
     {"dom", "lun", "mar", "mer", "gio", "ven", "sab"},
     {"", "", "", ""}},
};

constexpr const char* kCountryFile = "/country/data/format";
constexpr size_t kCodeWidth = 10;  // the country-code field at offset 0

// Looks code up in the open country data file. The library copies a
// record's whole data part into the caller's buffer, so the buffer is as
// large as the file's records (never smaller than the layout): a data part
// longer than the layout carries it in its first 796 bytes, one shorter
// cannot hold it and counts as no record.
int find_in_open_file(FileControlBlock* file, const char* code,
                      CountryFormat* out) {
  const size_t length = file->record_length;
  const size_t offset = file->data_offset;
  if (length <= offset || length - offset < kCountryRecordSize) return -2;
  std::vector<uint8_t> record(
      std::max({length, file->record_buffer.size(), kCountryRecordSize}), 0);
  uint8_t key[kCodeWidth] = {};
  std::memcpy(key, code, strnlen(code, kCodeWidth));
  std::memcpy(record.data(), key, kCodeWidth);
  if (dfindk(record.data(), file) < 0) return -2;
  // The record found must carry the code asked for: a dictionary whose
  // primary key is not the code field would otherwise hand out another
  // country's set.
  if (std::memcmp(record.data(), key, kCodeWidth) != 0) return -2;
  return fcdecode(record.data(), kCountryRecordSize, out) == 0 ? 0 : -2;
}

// A code that is not in the file (or no file at all) is an ordinary answer,
// not an error: the library's error record is left as it was found.
int find_in_country_file(const char* code, CountryFormat* out) {
  const ErrorRecord saved = derrsave();
  int result = -2;
  FileControlBlock* file = dopen(tesradir(kCountryFile), "r");
  if (file != nullptr) {
    result = find_in_open_file(file, code, out);
    dclose(file);
  }
  derrrestore(saved);
  return result;
}

}  // namespace

int fcload(const char* code, CountryFormat* out) {
  if (code == nullptr || out == nullptr) return -2;
  if (code[0] >= '0' && code[0] <= '9') {
    for (const CountryFormat& set : kBuiltIn) {
      if (std::strcmp(set.code, code) == 0) {
        *out = set;
        return 0;
      }
    }
    return -2;
  }
  return find_in_country_file(code, out);
}

}  // namespace conv
