// load_journal: the journal that makes a load all or nothing.
#include "load_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace zdb {
namespace {

constexpr const char* kMagic = "zdb load journal 1";

std::string why(const std::string& what, const std::string& path) {
  return "can't " + what + " " + path + ": " + std::strerror(errno);
}

void sync_directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

// Device and inode of a file; false when it is not there.
bool identity(const std::string& path, uint64_t* dev, uint64_t* ino) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  *dev = static_cast<uint64_t>(st.st_dev);
  *ino = static_cast<uint64_t>(st.st_ino);
  return true;
}

struct Journal {
  uint64_t data_dev = 0, data_ino = 0, index_dev = 0, index_ino = 0;
  int64_t data_size = 0;
  bool has_index = false;
};

// Reads a whole journal; false for one cut short (or not a journal).
bool read_journal(const std::string& path, Journal* j) {
  FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) return false;
  char text[512] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, in);
  std::fclose(in);
  text[n] = 0;
  char magic[32] = {}, index[16] = {};
  unsigned long long dd = 0, di = 0, id = 0, ii = 0;
  long long size = -1;
  int used = 0;
  if (std::sscanf(text, "%31[^\n]\ndata %llu %llu %lld\nindex %15s%n", magic, &dd, &di, &size, index, &used) != 5)
    return false;
  if (std::strcmp(magic, kMagic) != 0 || size < 0) return false;
  const char* rest = text + used;
  if (std::strcmp(index, "none") == 0) {
    j->has_index = false;
  } else {
    if (std::sscanf(index, "%llu", &id) != 1 || std::sscanf(rest, " %llu%n", &ii, &used) != 1) return false;
    rest += used;
    j->has_index = true;
  }
  if (std::strcmp(rest, "\nend\n") != 0) return false;
  j->data_dev = dd;
  j->data_ino = di;
  j->index_dev = id;
  j->index_ino = ii;
  j->data_size = size;
  return true;
}

}  // namespace

std::string load_journal_path(const std::string& data_path) { return data_path + ".zdb-load~"; }

bool begin_load_journal(const std::string& data_path, int64_t data_size, std::string& error) {
  uint64_t dd = 0, di = 0, id = 0, ii = 0;
  if (!identity(data_path, &dd, &di)) {
    error = why("look at", data_path);
    return false;
  }
  std::string text = std::string(kMagic) + "\ndata " + std::to_string(dd) + " " + std::to_string(di) + " " +
                     std::to_string(data_size) + "\nindex ";
  if (identity(data_path + ".i", &id, &ii))
    text += std::to_string(id) + " " + std::to_string(ii);
  else
    text += "none";
  text += "\nend\n";
  const std::string path = load_journal_path(data_path);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = why("create", path);
    return false;
  }
  // One write: a kill leaves the whole journal or a part that the undo
  // knows for one written before anything else was changed.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!ok) error = why("write", path);
  if (::close(fd) != 0 && ok) {
    error = why("write", path);
    ok = false;
  }
  if (!ok) (void)::unlink(path.c_str());
  return ok;
}

bool end_load_journal(const std::string& data_path, bool index_renamed, std::string& error) {
  const std::string path = load_journal_path(data_path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = why("remove", path);
    return false;
  }
  // A journal that came back after a crash is harmless once the new index
  // is in place (it tells the load stood); without an index file, only its
  // removal tells, so that must reach the disk.
  if (!index_renamed) sync_directory_of(path);
  return true;
}

CutLoad undo_cut_load(const std::string& data_path, std::string& error) {
  const std::string path = load_journal_path(data_path);
  if (::access(path.c_str(), F_OK) != 0) return CutLoad::None;
  const std::string beside = data_path + ".rebuild.i";
  Journal j;
  uint64_t dev = 0, ino = 0;
  CutLoad what = CutLoad::Undone;
  if (!read_journal(path, &j)) {
    // Killed while the journal was written: nothing else was changed yet.
    what = CutLoad::None;
  } else if (!identity(data_path, &dev, &ino) || dev != j.data_dev || ino != j.data_ino) {
    // Not the data file the journal was written for (one made anew since).
    what = CutLoad::None;
  } else if (j.has_index && (!identity(data_path + ".i", &dev, &ino) || dev != j.index_dev || ino != j.index_ino)) {
    // The new index is in place: the load had finished.
    what = CutLoad::Finished;
  } else {
    struct stat st {};
    if (::stat(data_path.c_str(), &st) != 0) {
      error = why("look at", data_path);
      return CutLoad::Failed;
    }
    if (st.st_size > j.data_size) {
      int fd = ::open(data_path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::ftruncate(fd, j.data_size) != 0 || ::fsync(fd) != 0) {
        error = why("cut back", data_path);
        if (fd >= 0) ::close(fd);
        return CutLoad::Failed;
      }
      ::close(fd);
    }
  }
  if (::unlink(beside.c_str()) != 0 && errno != ENOENT) {
    error = why("remove", beside);
    return CutLoad::Failed;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = why("remove", path);
    return CutLoad::Failed;
  }
  sync_directory_of(path);
  return what;
}

}  // namespace zdb
