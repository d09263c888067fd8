// write_work_file: SELECT's work-file pass. Each record that matches goes
// to the work file as one line (work_line.h); the file is sorted and
// becomes the file's selection input, read from its first line by the
// next Open or READ.
//
// The work file is made anew at the file's temporary name (the old one
// removed first, the new one created exclusively), so a file that someone
// put there meanwhile is never written through.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cleanup.h"
#include "data/data_file.h"
#include "data/selection_batch.h"
#include "data/selection_input.h"
#include "output/emit_text.h"
#include "output/report_output.h"
#include "runtime.h"
#include "select/select_file.h"
#include "select/sort_keys.h"
#include "select/work_block.h"
#include "select/work_line.h"
#include "values/scratch_text.h"

namespace {

[[noreturn]] void work_file_failed(Runtime& rt, const char* message) {
  emit_text(report_pager(rt), message);
  clean_up_and_exit(1);
}

std::FILE* create_work_file(const char* name) {
  unlink(name);
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* out = fdopen(fd, "w");
  if (out == nullptr) close(fd);
  return out;
}

}  // namespace

void write_work_file(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  SortKeyList& keys = *static_cast<SortKeyList*>(f.sort_keys);
  f.selected_count = 0;
  f.selection_output = create_work_file(f.temp_name);
  if (f.selection_output == nullptr) work_file_failed(rt, "\nCan't open work file for SELECT\n");

  std::string block;
  block.reserve(kWorkBlockBytes + 4096);
  bool written = true;
  // The keys are read from the record itself where they can be, rather
  // than loading every field of each record for them.
  const bool from_record = work_line_reads_record(rt.image, file, keys);
  while (read_next(rt, file) == 0) {
    if (from_record) {
      append_work_line(rt.image, file, keys, f.record_number, block, f.buffer_a);
    } else {
      load_other_values(rt, file);
      append_work_line(rt.image, file, keys, f.record_number, block);
    }
    scratch_reset();
    if (!flush_work_block(f.selection_output, block)) written = false;
    ++f.selected_count;
  }
  if (!flush_work_block(f.selection_output, block, 0)) written = false;
  if (std::fclose(f.selection_output) != 0) written = false;
  f.selection_output = nullptr;
  // A work file that lost lines would report fewer records than matched.
  if (!written) sort_failed(rt, file);
  sort_work_file(rt, file);

  f.selection_input = selection_input_open(f.temp_name);
  if (f.selection_input == nullptr) work_file_failed(rt, "\nCan't re-open work file for SELECT\n");
  // The sorted lines send the reads anywhere in the file: their records
  // are read many at a time, in the order they lie there.
  selection_read_in_batches(f.selection_input, f.library_file);
  f.eof_state = kEofRestart;
  f.selection_condition = 0;  // every line already satisfied it
  release_sort_subscripts(keys);
}
