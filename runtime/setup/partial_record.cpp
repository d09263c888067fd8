// partial_record: an open data file's size against its record length.
#include "setup/partial_record.h"

#include <sys/stat.h>

#include "d/d.h"

int64_t partial_record_bytes(const FileControlBlock* file) {
  if (file->record_length == 0 || file->data_file_entry == nullptr || file->data_file_entry->handle < 0) return 0;
  struct stat st {};
  if (fstat(file->data_file_entry->handle, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size) % file->record_length;
}
