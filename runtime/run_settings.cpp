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
#include "sys/sysfile.h"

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

// The first active record by record number, as dfind finds it, into buffer.
// A hashed file's record count comes from its dictionary and may pass the
// end of its data file by far (up to 2^31 slots): dfind would try every
// slot past the end, each in vain, so for a hashed file the walk stops at
// the last slot the data file holds whole. Returns the record number, or
// -1.
int32_t first_record(uint8_t* buffer, FileControlBlock* file) {
  if (file->access_method != kHashed) return dfind(buffer, file);
  if (dcheck(file, kNeedRead) == 0) return -1;
  const int64_t size = sys::file_size(file->data_handle);
  if (size < 0 || file->record_length == 0) return -1;
  const bool reuse = (file->flags & kFlagReuse) != 0;
  int64_t last = size / file->record_length - (reuse ? 1 : 0);
  if (last > file->record_count) last = file->record_count;
  for (int64_t n = 1; n <= last; ++n) {
    if (dget(buffer, static_cast<int32_t>(n), file) > 0) return static_cast<int32_t>(n);
  }
  return -1;
}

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
  if (first_record(record.data(), file) <= 0) return false;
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
