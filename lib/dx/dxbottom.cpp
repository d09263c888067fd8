// dxbottom: the bottom-up tree writer. With T entries at and above a level,
// the level has c = ceil((T + 1) / (M + 1)) nodes holding T - (c - 1)
// entries; the c - 1 entries between its nodes are the entries at and above
// the next level. c = 1 is the root. Entries arrive in order: each goes to
// the lowest level whose open node has room; a node whose entries (and, above
// the leaves, children) are all there is written and becomes the next child
// of the open node one level up.
#include "dx/dxbottom.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "dx/dxnode.h"
#include "sys/sysfile.h"

namespace dx {
namespace {
constexpr size_t kOutBlocks = 256;  // written together
}

std::vector<BottomUpWriter::Level> BottomUpWriter::plan(int m, int64_t total) {
  std::vector<Level> levels;
  int64_t t = total;
  while (t > 0) {
    Level l;
    l.nodes = (t + 1 + m) / (m + 1);
    if (l.nodes == 1) {
      l.last_two[1] = static_cast<int>(t);
      levels.push_back(l);
      break;
    }
    int64_t held = t - (l.nodes - 1);
    int64_t rest = held - (l.nodes - 2) * m;  // for the last two: m < rest <= 2m
    int half = m / 2;
    int64_t first = rest - half >= m ? m : rest - half;
    l.last_two[0] = static_cast<int>(first);
    l.last_two[1] = static_cast<int>(rest - first);
    levels.push_back(l);
    t = l.nodes - 1;
  }
  return levels;
}

BottomUpWriter::BottomUpWriter(int fd, int esize, int m, int64_t total, int32_t first_block)
    : fd_(fd), esize_(esize), m_(m), next_block_(first_block), buffer_first_(first_block), total_(total) {
  levels_ = plan(m, total);
  open_.resize(levels_.size());
  for (Open& o : open_) o.node.assign(kBlockSize, 0);
  int64_t blocks = 0;
  for (const Level& l : levels_) blocks += l.nodes;
  if (blocks > INT32_MAX - static_cast<int64_t>(first_block)) err_ = EFBIG;
}

int BottomUpWriter::planned(int level, int64_t index) const {
  const Level& l = levels_[static_cast<size_t>(level)];
  if (index == l.nodes - 1) return l.last_two[1];
  if (index == l.nodes - 2) return l.last_two[0];
  return m_;
}

bool BottomUpWriter::write_out() {
  if (out_.empty()) return true;
  int64_t at = static_cast<int64_t>(buffer_first_) * kBlockSize;
  if (sys::file_write_at(fd_, out_.data(), out_.size(), at) != static_cast<long>(out_.size())) {
    err_ = errno ? errno : EIO;
    return false;
  }
  buffer_first_ += static_cast<int32_t>(out_.size() / kBlockSize);
  out_.clear();
  return true;
}

bool BottomUpWriter::flush(int level, int32_t* block) {
  Open& o = open_[static_cast<size_t>(level)];
  Node node{o.node.data(), m_, esize_};
  node.set_count(o.n);
  out_.insert(out_.end(), o.node.begin(), o.node.end());
  *block = next_block_++;
  std::memset(o.node.data(), 0, o.node.size());
  o.n = 0;
  ++o.index;
  return out_.size() < kOutBlocks * kBlockSize || write_out();
}

bool BottomUpWriter::add(const uint8_t* entry) {
  if (err_ != 0) return false;
  if (added_ >= total_) {
    err_ = EINVAL;
    return false;
  }
  ++added_;
  int k = 0;
  while (open_[static_cast<size_t>(k)].n == planned(k, open_[static_cast<size_t>(k)].index)) {
    int32_t b;
    if (!flush(k, &b)) return false;
    ++k;
    if (static_cast<size_t>(k) == open_.size()) {
      err_ = EINVAL;  // more entries than planned
      return false;
    }
    Open& up = open_[static_cast<size_t>(k)];
    Node{up.node.data(), m_, esize_}.set_child(up.n, b);
  }
  Open& o = open_[static_cast<size_t>(k)];
  Node{o.node.data(), m_, esize_}.set_entry(o.n++, entry);
  return true;
}

bool BottomUpWriter::finish(int32_t* root, int32_t* next_block) {
  *root = 0;
  if (err_ == 0 && added_ != total_) err_ = EINVAL;
  if (err_ != 0) return false;
  for (size_t k = 0; k < open_.size(); ++k) {
    if (open_[k].n != planned(static_cast<int>(k), open_[k].index)) {
      err_ = EINVAL;
      return false;
    }
    int32_t b;
    if (!flush(static_cast<int>(k), &b)) return false;
    if (k + 1 < open_.size()) {
      Open& up = open_[k + 1];
      Node{up.node.data(), m_, esize_}.set_child(up.n, b);
    } else {
      *root = b;
    }
  }
  if (!write_out()) return false;
  *next_block = next_block_;
  return true;
}

}  // namespace dx
