// report_image: lookups in the loaded report and the release of its texts.
#include "report_image.h"

// Frees the texts while the tables pointing to them still exist; the Owned members release the
// arrays themselves only after this body ends.
ReportImage::~ReportImage() {
  if (strings)
    for (int i = 0; i < string_count; ++i) std::free(strings[i]);
  if (files)
    for (int i = 0; i < file_count; ++i) std::free(files[i].path);
}

const char* procedure_name(const ReportImage& image, int code_index) {
  for (int i = 0; i < image.proc_count; ++i)
    if (image.procs[i].start == code_index) return image.procs[i].name;
  return "undefined";
}

bool is_procedure_start(const ReportImage& image, int code_index) {
  for (int i = 0; i < image.proc_count; ++i)
    if (image.procs[i].start == code_index) return true;
  return false;
}

int16_t line_number(const ReportImage& image, int code_index) {
  // The line number is the word after code_index, so with code_size 10, index 9 also gives 0.
  if (code_index < 0 || code_index + 1 >= image.code_size) return 0;
  return image.code[code_index + 1];
}
