// select_file: the SELECT statement's work once its operands are read. It
// forgets the file's previous selection, judges the condition and the sort
// order against the file's keys, chooses how the file will be read and
// stores the bounds; then "First record" makes the first matching record
// current at once, and "All records" either leaves the file ready for Open
// and READ or, when the order asked for is one no index gives, writes the
// matching records to the work file, sorts it and reads from it from then
// on.
#pragma once

#include <cstdint>

struct Runtime;

struct SelectOperands {
  int16_t mode;        // kSelectAll, anything else: the first record
  int16_t file;        // FILE index
  int16_t condition;   // code index of the condition expression, 0 for none
  int16_t tree;        // code index of the condition tree, 0 for none
  int16_t sort;        // code index of the sort order, 0 for none
};

void select_file(Runtime& rt, const SelectOperands& op);

// The work-file pass: every matching record's line into the work file, the
// sort, and the sorted file as the file's selection input. The failures
// end the run (status 1) with their message in the report.
void write_work_file(Runtime& rt, int file);

// Sorts the written work file when it holds two lines or more; a sort that
// fails ends the report: "Sort on file `%s' failed, report terminated." in
// the report, the end of the report, the clean-up and status 1.
void sort_work_file(Runtime& rt, int file);

// The failed sort's ending.
[[noreturn]] void sort_failed(Runtime& rt, int file);
