// files: the file handling of zsort: a buffered writer, the unnamed files
// that hold sorted runs, and the output written beside its place and
// renamed over it at the end, so that a failed sort leaves every file as it
// was (its input too, when it writes over its input).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zsort {

// A name as it appears in messages: `name'.
std::string quoted(const std::string& name);

// "TEXT: the system's reason" for the last failed call.
std::string with_reason(const std::string& text, int error_number);

// Writes through a buffer to a file handle.
class Writer {
 public:
  Writer(int fd, std::string name);
  bool put(const char* bytes, size_t count, std::string* why);
  bool flush(std::string* why);
  uint64_t written() const { return written_; }

 private:
  bool write_out(const char* bytes, size_t count, std::string* why);
  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;  // kWriteBuffer bytes, not cleared: only the pages used are touched
  size_t used_ = 0;
  uint64_t written_ = 0;
};

// Reads up to count bytes at offset; the count read (0 at the end) or -1.
ssize_t read_at(int fd, char* into, size_t count, uint64_t offset);

// The directory for temporary files: TMPDIR, else /tmp.
std::string temporary_directory();

// A file in the temporary directory that has no name from the start, so
// that it goes away with the process however that ends. -1 on failure.
int create_unnamed_file(std::string* why);

// Where the sorted lines go: standard output, or a file named by -o.
struct Output {
  std::string path;       // empty for standard output
  std::string temporary;  // the file written beside path, renamed over it at the end
  bool unnamed = false;   // that file has no name until the end
  bool in_place = false;  // a scratch file, written over where it lies (kScratchVariable)
  uint64_t old_size = 0;  // of that file, cut back to what was written when longer
  uint64_t written = 0;   // bytes written, set by whoever writes them
  int fd = -1;

  // A regular file written from its start: its pieces may go at their offsets.
  bool replaces_file() const { return unnamed || in_place || !temporary.empty(); }
};

// The environment variable by which a caller names a file as its scratch:
// an output to that file is written over it in place, not into a new file
// renamed over it. Nothing of the file's old bytes is kept for a failure
// then (they are only the caller's input), and the system is spared
// writing the new file out at once, which it does for a file replaced by
// rename.
inline constexpr char kScratchVariable[] = "ZSORT_SCRATCH";

// Opens the output; for a regular (or new) file that is a fresh file in the
// same directory. Interrupts while it exists remove it.
bool open_output(const std::string& path, Output* out, std::string* why);
// Closes the output and puts it in place (out->written bytes long).
bool finish_output(Output* out, std::string* why);
// Removes what open_output made.
void abandon_output(Output* out);

}  // namespace zsort
