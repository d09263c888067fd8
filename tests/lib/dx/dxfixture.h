// dxfixture: an index file on disk with one hand-made Tree over it, for
// testing the B-tree engine without a data file; and a file of a pattern of
// bytes, with a count of the reads that reach it, for testing the caches.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dx/dxcache.h"
#include "dx/dxcheck.h"
#include "dx/dxtree.h"
#include "sys/sysfile.h"

namespace dxtest {

inline std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/dxtest.XXXXXX";
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back(0);
  char* d = mkdtemp(b.data());
  return d ? d : "";
}

class IndexFile {
 public:
  // One index with the given key parts (packed one after another).
  explicit IndexFile(std::vector<dx::Part> parts, int index = 0) {
    dir_ = temp_dir();
    path_ = dir_ + "/f.i";
    name_ = dir_ + "/f";
    fd_ = sys::file_open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    std::vector<uint8_t> zeros(1024, 0);
    sys::file_write_at(fd_, zeros.data(), zeros.size(), 0);
    tree_.fd = fd_;
    tree_.index = index;
    tree_.name = name_.c_str();
    int key = 0;
    for (const auto& p : parts) {
      tree_.parts[tree_.nparts++] = p;
      key += p.length;
    }
    tree_.esize = 4 + key;
    tree_.m = dx::node_capacity(tree_.esize);
    tree_.cur = dx::Cursor{&cur_block_, &cur_pos_, node_};
  }
  ~IndexFile() {
    sys::file_close(fd_);  // flushes and forgets the cache of this handle
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
  }

  dx::Tree& tree() { return tree_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int esize() const { return tree_.esize; }

  // An entry: record number, then key bytes (esize - 4 of them).
  std::vector<uint8_t> entry(int32_t recno, const void* key) const {
    std::vector<uint8_t> e(static_cast<size_t>(tree_.esize));
    dx::put32(e.data(), recno);
    std::memcpy(e.data() + 4, key, e.size() - 4);
    return e;
  }

  dx::CheckReport check() const { return dx::check_trees(fd_, {tree_}); }

  // Every entry of the tree in index order, read by the checker.
  std::vector<std::vector<uint8_t>> entries() const {
    std::vector<std::vector<uint8_t>> out;
    dx::check_trees(fd_, {tree_}, [&](int, const uint8_t* e) {
      out.emplace_back(e, e + tree_.esize);
    });
    return out;
  }

  // Raw reads of the file see what the cache holds once it is flushed.
  void flush() const { dx::index_cache().forget(fd_); }

  int32_t root() const {
    flush();
    uint8_t b[4];
    sys::file_read_at(fd_, b, 4, dx::root_offset(tree_.index));
    return dx::get32(b);
  }
  int32_t free_head() const {
    flush();
    uint8_t b[4];
    sys::file_read_at(fd_, b, 4, dx::root_offset(dx::kFreeListSlot));
    return dx::get32(b);
  }
  std::vector<uint8_t> block(int32_t b) const {
    flush();
    std::vector<uint8_t> out(dx::kBlockSize);
    sys::file_read_at(fd_, out.data(), out.size(), static_cast<int64_t>(b) * dx::kBlockSize);
    return out;
  }
  void patch(int64_t offset, const std::vector<uint8_t>& bytes) {
    flush();
    sys::file_write_at(fd_, bytes.data(), bytes.size(), offset);
  }
  std::vector<uint8_t> all_bytes() const {
    flush();
    int64_t n = sys::file_size(fd_);
    std::vector<uint8_t> out(static_cast<size_t>(n));
    sys::file_read_at(fd_, out.data(), out.size(), 0);
    return out;
  }

  int32_t cursor_block() const { return cur_block_; }
  int cursor_pos() const { return cur_pos_; }

 private:
  std::string dir_, path_, name_;
  int fd_ = -1;
  dx::Tree tree_;
  int32_t cur_block_ = 0;
  int16_t cur_pos_ = -1;
  uint8_t node_[dx::kBlockSize] = {};
};

// A file of n bytes, byte i being byte(i), written behind any cache, in a
// folder of its own that goes with it.
struct PatternFile {
  std::string dir = temp_dir();
  std::string path = dir + "/f";
  int fd = -1;
  PatternFile(int64_t n, uint8_t (*byte)(int64_t)) {
    fd = sys::file_open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) b[static_cast<size_t>(i)] = byte(i);
    EXPECT_EQ(sys::file_write_at(fd, b.data(), b.size(), 0), n);
  }
  ~PatternFile() {
    sys::file_close(fd);
    (void)std::system(("rm -rf '" + dir + "'").c_str());
  }
  PatternFile(const PatternFile&) = delete;
  PatternFile& operator=(const PatternFile&) = delete;
};

// Reads that reach the file layer, counted while f runs.
template <class F>
long reads_during(F f) {
  const long before = sys::file_op_count(sys::FileOp::Read);
  f();
  return sys::file_op_count(sys::FileOp::Read) - before;
}

}  // namespace dxtest
