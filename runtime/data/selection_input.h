// selection_input: the previously selected records of a data file, one line
// per record: any text, a "^", and the record number after the last "^" of
// the line. The lines come from standard input (the -s option) or from the
// work file that SELECT wrote and sorted. Lines of any length are read
// whole; a line with no "^" ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SelectionInput {
  int fd = -1;
  bool owns_fd = false;  // standard input is never closed, only left
  std::vector<char> buffer;
  size_t start = 0;      // unread bytes are buffer[start, end)
  size_t end = 0;
  bool at_end = false;
  size_t ahead = 0;      // where the lines not yet looked ahead at begin (>= start)
  int looked = 0;        // lines looked ahead at and not yet read
  // The first `kept` of the lines looked ahead at, as the look found them
  // (length with the line end, record number), so that reading them takes
  // what the look found rather than searching the line again.
  static constexpr int kKeptLines = 32;
  struct KeptLine {
    size_t length;
    int32_t record;
  };
  KeptLine kept_line[kKeptLines];
  int kept_first = 0;
  int kept = 0;
  // Reading in batches (selection_batch.h): the lines read ahead and their
  // records. Off (lines 0) unless asked for.
  struct Batch {
    int32_t lines = 0;             // at most this many lines a batch
    std::vector<int32_t> record;   // the record numbers of the lines, in line order
    std::vector<uint8_t> bytes;    // line i's record at i * record length
    std::vector<uint8_t> held;     // 1 when bytes hold line i's record
    size_t next = 0;               // the next line to hand out
    bool ended = false;            // the input ends after the lines read ahead
    uint64_t stamp = 0;            // of the records' read (dreadset)
  } batch;
};

// A selection input over standard input, or over the file at path (opened
// for reading; nullptr when it cannot be opened, with errno set).
SelectionInput* selection_input_stdin();
SelectionInput* selection_input_open(const char* path);

// Closes the input (standard input is left open) and frees it.
void selection_input_close(SelectionInput* in);

// Results of selection_next.
enum class SelectionLine {
  Record,   // a line with a "^": *record holds the number after the last one
  End,      // end of input, a read error, or a line with no "^"
};

// Reads the next line. The number is read like a decimal text-to-long
// conversion (leading blanks and a sign, up to the first non-digit; no
// digits give 0); a number beyond the 32-bit range gives -1, which no
// record has. An interrupt while waiting for input ends the run there.
SelectionLine selection_next(SelectionInput* in, int32_t* record);

// The record number of the first line after those looked ahead at so far,
// when that line is whole in what has been read already (nothing is read
// for it, so a look ahead never waits on input); false otherwise or when
// that line is not a line with a "^". selection_next still reads every
// line in turn.
bool selection_look_ahead(SelectionInput* in, int32_t* record);
