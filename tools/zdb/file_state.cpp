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
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "dx/dxsaved.h"
#include "err/derror.h"

namespace zdb {

// Guards commands against damaged data files, looking first at the files on disk and then through
// the opened handle. The state gathered here decides both the refusal before the open and whether
// ReadView must stand in for a missing index. A state left not known yields no refusal. After the
// open, the active records are counted and sampled, and each index is compared with them.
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
  // A file of 1050 bytes with records of 100 leaves 50 partial bytes; the test keeps a zero length
  // from dividing.
  if (s.record_length > 0) s.partial_bytes = s.data_size % s.record_length;
  struct stat ist;
  // lstat does not follow links, so a dangling link still counts as present, as does a failure
  // other than ENOENT.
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

namespace {

constexpr int32_t kSamples = 64;  // records whose entries are looked up

// Why the index of the open file does not agree with its data file, or "".
// Each index must hold as many entries as there are active records, and
// the entries of records spread over the file must be found in it: a quick
// look that reads the file once and keeps nothing of it (`zdb check` does
// the whole comparison).
std::string disagreement(FileControlBlock* f) {
  int32_t count = dnrec(f);
  if (count < 0) return derrmsg();
  int64_t active = 0;
  std::vector<int32_t> samples;
  // With 1000 records the stride is 16: the first active record is sampled, then the active ones
  // among 16, 32 and so on up to 992, so at most 64 are kept in memory.
  const int32_t stride = count / kSamples + 1;
  for (int32_t r = 1; r <= count; ++r) {
    // A record that cannot be read is skipped and not counted as active.
    if (dread(f, r) == 0) {
      (void)derror();
      continue;
    }
    if (f->record_buffer[0] != kStatusActive) continue;
    ++active;
    if (samples.size() < static_cast<size_t>(kSamples) && (r % stride == 0 || samples.empty())) samples.push_back(r);
  }
  int list[dx::kMaxIndexes];
  int n = dixlist(f, list);
  std::vector<uint8_t> entry(dx::kBlockSize);
  for (int k = 0; k < n; ++k) {
    const std::string which = "index #" + std::to_string(list[k]);
    dsetix(f, list[k]);
    if (dxfirst(f) == 0) return which + " cannot be read: " + derrmsg();
    // Counting stops one past the active records: with 10 active, an index of 5000 entries is left
    // at 11 and reported as more than 10.
    int64_t entries = 0;
    while (entries <= active && dxnext(f) > 0) ++entries;
    (void)derror();
    if (entries != active)
      return which + " holds " + (entries > active ? "more than " + std::to_string(active) : std::to_string(entries)) +
             " entries for " + std::to_string(active) + " active records";
    for (int32_t r : samples) {
      if (dread(f, r) == 0 || dix(f, list[k], r, entry.data()) < 0) return derrmsg();
      dsetix(f, list[k]);
      // Finding some entry is not enough: it must lead to this very record number.
      if (dxloc(f, entry.data()) != r) {
        (void)derror();
        return which + " has no entry for record " + std::to_string(r);
      }
    }
  }
  return "";
}

}  // namespace

std::string refusal_after_open(const std::string& name, FileControlBlock* f) {
  if (!dhasindex(f)) return "";
  dx::SavedIndex saved(f);
  // The comparison moves the caller's handle, so its record and flag are put back and the cursor
  // is reset.
  const int32_t record = f->current_record;
  const int16_t flag = f->current_flag;
  std::string why = disagreement(f);
  f->current_record = record;
  f->current_flag = flag;
  f->cursor_block = 0;
  f->cursor_position = -1;
  if (why.empty()) return "";
  return name + ".i does not agree with the data file (" + why + "); `zdb check " + name +
         "' lists the problems, `zdb repair " + name + "' makes the index anew";
}

ReadView::ReadView(const std::string& name, const FileState& s) {
  if (!s.index_missing) {
    path_ = name;
    return;
  }
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t != nullptr && *t != '\0' ? t : "/tmp") + "/zdb-view.XXXXXX";
  // mkdtemp writes the name it chose over the X's, so it needs a writable, terminated buffer.
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back('\0');
  if (mkdtemp(b.data()) == nullptr) {
    error_ = "can't make a directory in which to read " + name + ": " + std::strerror(errno);
    return;
  }
  // Set before the links are made, so the destructor removes the directory even when linking
  // fails.
  dir_ = b.data();
  std::error_code ec;
  // A relative link target would be resolved from the temporary directory, hence the absolute
  // path.
  std::string target = std::filesystem::absolute(name, ec).string();
  std::string link = dir_ + "/data";
  if (ec || symlink(target.c_str(), link.c_str()) != 0 ||
      symlink((target + ".d").c_str(), (link + ".d").c_str()) != 0) {
    error_ = "can't link to " + name + " to read it: " + std::strerror(errno);
    return;
  }
  // No link is made for the index, so one created beside this path lands in the temporary
  // directory.
  path_ = link;
}

ReadView::~ReadView() {
  if (dir_.empty()) return;
  std::error_code ec;
  // Removes the links themselves, not the files they point to; the error code form keeps a failure
  // from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace zdb
