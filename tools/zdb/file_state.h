// file_state: what zdb learns about a data file's files before it opens
// them through the library, so that damage is seen before anything can be
// written over it: a data file that ends in a partial record, a missing
// index file (which an open would make anew, empty), and, once open, an
// index that does not agree with the data file.
#pragma once

#include <cstdint>
#include <string>

struct FileControlBlock;

namespace zdb {

struct FileState {
  bool known = false;           // N is a file with a readable dictionary
  bool has_index_file = false;  // its dictionary gives it an index file
  bool index_missing = false;   // ... and N.i does not exist
  int64_t data_size = 0;
  int record_length = 0;
  int64_t partial_bytes = 0;    // bytes after the last whole record
};

// Looks at the files of N without opening them through the library. A
// name that is not a file (a logical name) is left to the open: known
// stays false.
FileState inspect_files(const std::string& name);

// Why a command that writes must not open N, as one line, or "" when it
// may: a partial last record or a missing index file.
std::string refusal_before_open(const std::string& name, const FileState& s);

// Why a command that writes must not change the open file, or "": its
// index does not agree with its data file (another file's index, or a
// dictionary changed since the index was made). A quick look: every index
// holds one entry per active record, and records spread over the file are
// found in every index.
std::string refusal_after_open(const std::string& name, FileControlBlock* f);

// A place to open N for reading without making anything beside it: N
// itself, or, when its index file is missing, links to N and N.d in a
// directory of its own (where the open makes its empty index), removed
// again at the end.
class ReadView {
 public:
  ReadView(const std::string& name, const FileState& s);
  ~ReadView();
  ReadView(const ReadView&) = delete;
  ReadView& operator=(const ReadView&) = delete;

  // The path to open, or "" when the view could not be made (error says why).
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_, dir_, error_;
};

}  // namespace zdb
