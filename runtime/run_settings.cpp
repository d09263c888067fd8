// run_settings: built-in page settings and the configuration-file layer.
#include "run_settings.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "db/db.h"
#include "dt/dt.h"
#include "err/derror.h"

namespace {

// The configuration record: the data part of the first record of the
// configuration file. Little-endian. Stored in files: do not change.
//   offset  width  field
//        0      2  page length, signed
//        2      2  page width, signed
//        4      2  first line, signed
//        6      2  last line, signed
//        8      2  max pages, signed
//       10      2  skip pages, signed
//       12      1  No Output, a signed byte widened to 16 bits
constexpr size_t kConfigRecordSize = 13;

constexpr const char* kConfigFile = "zarconf";

int16_t word_at(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Reads the first record of the open configuration file into settings.
// False, with settings untouched, when there is none that holds the whole
// layout. A record whose data part is longer than the layout is read whole
// into a buffer of its own size (the library copies the whole data part)
// and its first 13 bytes are taken; a shorter one counts as no record.
bool read_first_record(FileControlBlock* file, RunSettings& settings) {
  const size_t length = file->record_length;
  const size_t offset = file->data_offset;
  if (length <= offset || length - offset < kConfigRecordSize) return false;
  std::vector<uint8_t> record(std::max({length, file->record_buffer.size(), kConfigRecordSize}), 0);
  if (dfind(record.data(), file) <= 0) return false;
  const uint8_t* r = record.data();
  settings.page_length = word_at(r + 0);
  settings.page_width = word_at(r + 2);
  settings.first_line = word_at(r + 4);
  settings.last_line = word_at(r + 6);
  settings.max_pages = word_at(r + 8);
  settings.skip_pages = word_at(r + 10);
  settings.no_output = static_cast<int8_t>(r[12]);
  return true;
}

}  // namespace

void set_builtin_page_settings(RunSettings& settings) {
  settings.page_length = 66;
  settings.page_width = 80;
  settings.first_line = 4;
  settings.last_line = 63;
  settings.max_pages = -1;
  settings.skip_pages = 0;
  settings.no_output = 0;
}

void read_configuration_settings(RunSettings& settings) {
  // A missing or unreadable configuration file is the normal case, not an
  // error: nothing is printed, and the library's error record is left as
  // it was before the attempt.
  const ErrorRecord saved = derrsave();
  bool taken = false;
  FileControlBlock* file = dopen(tesradir(kConfigFile), "r");
  if (file != nullptr) {
    taken = read_first_record(file, settings);
    dclose(file);
  }
  if (!taken) set_builtin_page_settings(settings);
  derrrestore(saved);
}
