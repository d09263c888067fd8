// fcload: finds the country set with a given code. Returns 0 and copies the
// set to out when found, -2 when no set has the code.
//
// Where sets live: a code that starts with a decimal digit names one of the
// two built-in sets below (exact, case-sensitive comparison); any other code
// names a record of the country data file "/country/data/format" below the
// library directory, keyed by the code. Reading that file needs the
// library-directory routine and the data-file layer, which do not exist yet:
// until they do, such a code is simply not found. When they land, this is the
// only function to change: open the file read-only, look the code (at most
// 10 characters) up by its primary key, decode the record with fcdecode and
// close the file; any failure on that road is -2.
#include "conv/conv.h"

#include <cstring>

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

// The country data file is not reachable yet (see the file comment).
int find_in_country_file(const char* code, CountryFormat* out) {
  (void)code;
  (void)out;
  return -2;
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
