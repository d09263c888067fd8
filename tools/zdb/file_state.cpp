// file_state: the look at a data file's files before and after the open
// (see file_state.h).
#include "file_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "d/d.h"
#include "dt/dt.h"
#include "dx/dxcheck.h"
#include "err/derror.h"

namespace zdb {

FileState inspect_files(const std::string& name) {
  FileState s;
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  ErrorRecord before = derrsave();
  std::unique_ptr<Dictionary, void (*)(Dictionary*)> dict(dt_open(name.c_str(), "r"), dtclose);
  derrrestore(before);
  if (dict == nullptr) return s;
  const DictionaryHeader& h = dict->header;
  s.known = true;
  s.data_size = st.st_size;
  s.record_length = h.record_length;
  s.has_index_file = h.access_method == kIndexed || h.highest_index > 0;
  if (s.record_length > 0) s.partial_bytes = s.data_size % s.record_length;
  struct stat ist;
  s.index_missing = s.has_index_file && lstat((name + ".i").c_str(), &ist) != 0 && errno == ENOENT;
  return s;
}

std::string refusal_before_open(const std::string& name, const FileState& s) {
  if (!s.known) return "";
  if (s.partial_bytes > 0)
    return name + " ends in a partial record (" + std::to_string(s.partial_bytes) +
           " bytes after the last whole one); `zdb repair " + name + "' cuts it off";
  if (s.index_missing)
    return name + ".i is missing; `zdb repair " + name + "' makes it anew from the data file";
  return "";
}

std::string refusal_after_open(const std::string& name, FileControlBlock* f) {
  if (!dhasindex(f)) return "";
  dx::CheckReport rep = dxcheck(f);
  if (rep.problems.empty()) return "";
  return name + ".i does not agree with the data file (" + rep.problems.front() +
         "); `zdb check " + name + "' lists the problems, `zdb repair " + name + "' makes the index anew";
}

ReadView::ReadView(const std::string& name, const FileState& s) {
  if (!s.index_missing) {
    path_ = name;
    return;
  }
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/zdb-view.XXXXXX";
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back('\0');
  if (mkdtemp(b.data()) == nullptr) {
    error_ = "can't make a directory in which to read " + name + ": " + std::strerror(errno);
    return;
  }
  dir_ = b.data();
  std::error_code ec;
  std::string target = std::filesystem::absolute(name, ec).string();
  std::string link = dir_ + "/data";
  if (ec || symlink(target.c_str(), link.c_str()) != 0 ||
      symlink((target + ".d").c_str(), (link + ".d").c_str()) != 0) {
    error_ = "can't link to " + name + " to read it: " + std::strerror(errno);
    return;
  }
  path_ = link;
}

ReadView::~ReadView() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace zdb
