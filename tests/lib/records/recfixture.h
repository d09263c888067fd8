// recfixture: data files made for a test: a dictionary written from a few
// lines of description, an empty data file, and helpers to build records.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d/d.h"
#include "d/drec.h"
#include "dt/dt.h"
#include "dx/dx.h"
#include "dx/dxcache.h"
#include "dx/dxcheck.h"
#include "err/derror.h"
#include "schema.h"
#include "sys/sysfile.h"

namespace rectest {

struct Field {
  const char* name;
  uint16_t type;
  uint16_t length;
  uint16_t count = 1;
};

struct Shape {
  uint16_t method = kSequential;
  uint16_t flags = 0;
  int32_t slots = 0;          // hashed: record count
  uint16_t hash_function = 0;
  uint16_t probe_method = kProbeLinear;
  uint16_t data_offset = 1;
  std::vector<Field> fields;
  std::vector<std::vector<int>> indexes;  // field numbers (from 1) per index
};

inline std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/rectest.XXXXXX";
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back(0);
  char* d = mkdtemp(b.data());
  return d ? d : "";
}

inline Dictionary make_dictionary(const Shape& s) {
  Dictionary d;
  uint16_t at = 0;
  uint16_t n = 0;
  for (const Field& f : s.fields) {
    FieldEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", f.name);
    e.type = f.type;
    e.length = f.length;
    e.offset = at;
    e.element_count = f.count;
    e.element_size = static_cast<uint16_t>(f.length / f.count);
    e.number = ++n;
    at = static_cast<uint16_t>(at + f.length);
    d.fields.push_back(e);
  }
  for (size_t i = 0; i < s.indexes.size(); ++i) {
    IndexRecord r{};
    for (size_t k = 0; k < s.indexes[i].size(); ++k) r[k] = static_cast<int16_t>(s.indexes[i][k]);
    for (int f : s.indexes[i]) d.fields[f - 1].key_flag = 1;
    d.indexes.push_back(r);
  }
  d.header.record_count = s.slots;
  d.header.record_length = static_cast<uint16_t>(s.data_offset + at);
  d.header.data_offset = s.data_offset;
  d.header.access_method = s.method;
  d.header.hash_function = s.hash_function;
  d.header.probe_method = s.probe_method;
  d.header.highest_index = static_cast<int16_t>(static_cast<int>(s.indexes.size()) - 1);
  d.header.field_count = n;
  d.header.flags = s.flags;
  return d;
}

// A directory with data file `name` described by shape, opened with mode w
// (made anew); closed and removed at the end.
class DataFile {
 public:
  explicit DataFile(const Shape& shape, const char* name = "f") : shape_(shape) {
    dir_ = temp_dir();
    path_ = dir_ + "/" + name;
    write_dictionary();
    file_ = dopen(path_.c_str(), "w");  // made anew, then opened to update
    if (file_ == nullptr) ADD_FAILURE() << "dopen: " << derrmsg();
    reopen("u");
  }
  ~DataFile() {
    if (file_ != nullptr) dclose(file_);
    (void)std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void write_dictionary() {
    auto bytes = zdb::encode_dictionary(make_dictionary(shape_));
    std::string d = path_ + ".d";
    int fd = sys::file_open(d.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    sys::file_write_at(fd, bytes.data(), bytes.size(), 0);
    sys::file_close(fd);
  }
  void reopen(const char* mode = "u") {
    if (file_ != nullptr) dclose(file_);
    file_ = dopen(path_.c_str(), mode);
    if (file_ == nullptr) ADD_FAILURE() << "dopen: " << derrmsg();
  }

  // Closes the file, replaces its data file (and, when given, its index
  // file) by the bytes given, as another program would have written them,
  // and opens it again to update.
  void replace_files(const std::vector<uint8_t>& data, const std::vector<uint8_t>* index = nullptr) {
    if (file_ != nullptr) dclose(file_);
    file_ = nullptr;
    write_file(path_, data);
    if (index != nullptr) write_file(path_ + ".i", *index);
    reopen("u");
  }
  static void write_file(const std::string& p, const std::vector<uint8_t>& bytes) {
    int fd = sys::file_open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    sys::file_write_at(fd, bytes.data(), bytes.size(), 0);
    sys::file_close(fd);
  }

  FileControlBlock* f() { return file_; }
  const std::string& path() const { return path_; }

  // The caller's buffer without a field list is the data part.
  size_t data_size() const { return file_->record_length - file_->data_offset; }
  std::vector<uint8_t> buffer() const { return std::vector<uint8_t>(data_size(), 0); }
  int offset_of(int field_no) const { return file_->dictionary->fields[field_no - 1].offset; }

  std::vector<uint8_t> file_bytes(const std::string& p) const {
    dx::index_cache().flush(-1);
    int fd = sys::file_open(p.c_str(), O_RDONLY);
    int64_t n = sys::file_size(fd);
    std::vector<uint8_t> out(static_cast<size_t>(n < 0 ? 0 : n));
    sys::file_read_at(fd, out.data(), out.size(), 0);
    sys::file_close(fd);
    return out;
  }
  std::vector<uint8_t> data_bytes() const { return file_bytes(path_); }
  std::vector<uint8_t> index_bytes() const { return file_bytes(path_ + ".i"); }

  // The stored record n (with its status byte), or empty past the end.
  std::vector<uint8_t> stored(int32_t n) const {
    auto all = data_bytes();
    int64_t pos = (file_->flags & kFlagReuse) ? n : n - 1;
    size_t len = file_->record_length;
    if (pos < 0 || (pos + 1) * len > all.size()) return {};
    return std::vector<uint8_t>(all.begin() + pos * len, all.begin() + (pos + 1) * len);
  }

  std::vector<std::string> check() {
    auto rep = dxcheck(file_);
    return rep.problems;
  }

 private:
  Shape shape_;
  std::string dir_, path_;
  FileControlBlock* file_ = nullptr;
};

inline void put_long(std::vector<uint8_t>& b, int off, int32_t v) {
  std::memcpy(b.data() + off, &v, 4);
}
inline void put_int(std::vector<uint8_t>& b, int off, int16_t v) { std::memcpy(b.data() + off, &v, 2); }
inline void put_text(std::vector<uint8_t>& b, int off, const char* s, int len, char pad = ' ') {
  for (int i = 0; i < len; ++i) b[off + i] = static_cast<uint8_t>(pad);
  std::memcpy(b.data() + off, s, std::min<size_t>(std::strlen(s), len));
}

// The indexed file of the tests of finds over many records: a long
// primary key "id" (index 0), a 20-byte char "name" (index 1) and a 2-byte
// integer "group" (index 2) that many records share.
inline Shape id_name_group() {
  Shape s;
  s.method = kIndexed;
  s.fields = {{"id", kTypeLong, 4}, {"name", kTypeChar, 20}, {"group", kTypeInteger, 2}};
  s.indexes = {{1}, {2}, {3}};
  return s;
}

// The same file with records reused once deleted (so that a new record can
// come before the ones of its key) and a status area before the fields.
inline Shape id_name_group_reused() {
  Shape s = id_name_group();
  s.flags = kFlagReuse;
  s.data_offset = 5;
  return s;
}

// The name of the record with this id: the ids in order give names out of
// order.
inline std::string name_of(int32_t id) { return "N" + std::to_string(id * 7919 % 100003); }

// The record of such a file (or of one with more fields after these, left
// zero): id, its name, group.
inline std::vector<uint8_t> id_name_group_record(const DataFile& d, int32_t id, int16_t group) {
  auto b = d.buffer();
  put_long(b, d.offset_of(1), id);
  put_text(b, d.offset_of(2), name_of(id).c_str(), 20);
  put_int(b, d.offset_of(3), group);
  return b;
}

}  // namespace rectest
