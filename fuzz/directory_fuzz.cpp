// directory_fuzz: the data base directory and the logical file directory
// from the fuzzer's bytes, under the fixed dictionaries of
// directory_schemas.h, and a name to look up and open. dbfind, dlfind and
// dlopen (mode "r") run over them.
//
// Promise: no crash or sanitizer report; every call either succeeds or
// returns nothing with a numbered error (1001 to 1045) pending. An entry
// returned has its directory, log path and path terminated within their
// widths and the names that were asked for; a file that dlopen returns
// closes with 1; no file stays open after the calls.
//
// Input: a flags byte (bit 0: set DBASE from the input), then four parts,
// each a word giving its length and its bytes: the data and index files of
// the data base directory, then those of the logical file directory (an
// index part of length 0 leaves the index file out); then the name to open
// up to a zero byte, then the DBASE value.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/dtables.h"
#include "db/db.h"
#include "directory_schemas.h"
#include "err/derror.h"
#include "fuzz_support.h"
#include "schema.h"

namespace {

std::string directory_folder() { return fuzz::scratch_dir() + "/dbase"; }

// Removes the directory folder's files and the folder (before the scratch
// directory itself goes, which holds no sub-directories of its own).
void remove_directory_folder() {
  std::string folder = directory_folder();
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      unlink((folder + "/" + e->d_name).c_str());
    }
    closedir(d);
  }
  rmdir(folder.c_str());
}

bool write_dictionary(const std::string& path, const char* schema_text) {
  zdb::Schema s;
  std::string error;
  if (!zdb::parse_schema(schema_text, s, error)) fuzz::finding(("a built-in schema does not parse: " + error).c_str());
  std::vector<uint8_t> bytes = zdb::encode_dictionary(s.dict);
  return fuzz::write_file(path, bytes.data(), bytes.size());
}

// Once per process: the scratch directory becomes the library directory,
// the dictionaries are written, and the data file the seeds name is made.
bool prepare() {
  static int prepared = -1;
  if (prepared >= 0) return prepared == 1;
  prepared = 0;
  const std::string& scratch = fuzz::scratch_dir();
  if (mkdir(directory_folder().c_str(), 0700) != 0) return false;
  std::atexit(remove_directory_folder);
  setenv("TESRA", scratch.c_str(), 1);
  tesradir_reset();
  if (!write_dictionary(directory_folder() + "/dbase.d", fuzz::kDbaseSchema)) return false;
  if (!write_dictionary(directory_folder() + "/lfile.d", fuzz::kLfileSchema)) return false;
  if (!write_dictionary(scratch + "/pfile.d", fuzz::kPartsSchema)) return false;
  if (!fuzz::write_file(scratch + "/pfile", nullptr, 0)) return false;
  prepared = 1;
  return true;
}

// For the time of one input the scratch directory is the working
// directory, so that relative paths from the input stay inside it; the
// fuzzer's own working directory is back before it reads its next input.
class InScratch {
 public:
  InScratch() : home_(open(".", O_RDONLY | O_DIRECTORY)) {
    entered_ = home_ >= 0 && chdir(fuzz::scratch_dir().c_str()) == 0;
  }
  ~InScratch() {
    if (home_ >= 0) {
      if (fchdir(home_) != 0) fuzz::finding("cannot return to the working directory");
      close(home_);
    }
  }
  bool entered() const { return entered_; }

 private:
  int home_;
  bool entered_ = false;
};

bool write_part(const std::string& path, const std::vector<uint8_t>& bytes, bool optional) {
  if (optional && bytes.empty()) {
    unlink(path.c_str());
    return true;
  }
  return fuzz::write_file(path, bytes.data(), bytes.size());
}

bool terminated(const char* field, size_t width) { return std::memchr(field, 0, width) != nullptr; }

// The stored name field holds exactly text.
bool holds(const char* field, size_t width, const std::string& text) {
  return text.size() <= width && std::memcmp(field, text.data(), text.size()) == 0 &&
         (text.size() == width || field[text.size()] == '\0');
}

void expect_error(const char* call) {
  int code = derror();
  if (code < derr::kFirstCode || code > derr::kLastCode)
    fuzz::finding((std::string(call) + " failed without a numbered error pending").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!prepare()) return 0;
  InScratch here;
  if (!here.entered()) return 0;
  fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  std::vector<uint8_t> parts[4];
  for (std::vector<uint8_t>& part : parts) part = in.bytes(in.word());
  const std::string name = in.text();
  const std::string dbase = in.text();

  const std::string folder = directory_folder();
  if (!write_part(folder + "/dbase", parts[0], false) || !write_part(folder + "/dbase.i", parts[1], true) ||
      !write_part(folder + "/lfile", parts[2], false) || !write_part(folder + "/lfile.i", parts[3], true))
    return 0;
  if ((flags & 1) != 0) {
    setenv("DBASE", dbase.c_str(), 1);
  } else {
    unsetenv("DBASE");
  }
  dbreset();
  derror();

  // The name's two parts, as a data base~logical name splits.
  size_t tilde = name.find('~');
  const std::string database = tilde == std::string::npos ? name : name.substr(0, tilde);
  const std::string logical = tilde == std::string::npos ? name : name.substr(tilde + 1);

  const DataBaseEntry* d = dbfind(database.c_str());
  if (d != nullptr) {
    const std::string asked = database.empty() ? dbase : database;
    if (!holds(d->name, kDbNameWidth, asked)) fuzz::finding("dbfind returned another data base");
    if (!terminated(d->directory, kDbDirectoryWidth) || !terminated(d->log_path, kDbLogPathWidth))
      fuzz::finding("dbfind returned a path without its terminator");
  } else {
    expect_error("dbfind");
  }

  const LogicalFileEntry* l = dlfind(tilde == std::string::npos ? nullptr : database.c_str(), logical.c_str());
  if (l != nullptr) {
    if (!holds(l->logical_name, kDbNameWidth, logical)) fuzz::finding("dlfind returned another logical file");
    if (!terminated(l->path, kLfPathWidth)) fuzz::finding("dlfind returned a path without its terminator");
    if (d != nullptr && std::strlen(dlbuild(d, l)) > kDbDirectoryWidth + 1 + kLfPathWidth)
      fuzz::finding("dlbuild made a path longer than its parts");
  } else {
    expect_error("dlfind");
  }

  derror();
  FileControlBlock* f = dlopen(name.c_str(), "r");
  if (f != nullptr) {
    if (dclose(f) != 1) fuzz::finding("a file that dlopen returned does not close");
  } else {
    expect_error("dlopen");
  }
  if (open_files() != nullptr) fuzz::finding("a file stayed open");
  return 0;
}
