// dxrebuild: makes the index file anew from the data file. The file is cut
// back to its empty header of two zero blocks; then one scan of the data
// file collects every index's entries of the active records, each index's
// entries are sorted (in memory up to a budget, in runs on a temporary file
// beyond it) and its tree is written bottom-up behind the trees before it,
// and the root table comes last. An index whose entries cannot be sorted by
// their bytes (a real key that is not a number) makes the whole file be
// built the old way instead, one entry at a time. Returns 1, or 0 with the
// error recorded.
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxbottom.h"
#include "dx/dxcache.h"
#include "dx/dxnode.h"
#include "dx/dxsortkey.h"
#include "dx/dxsorter.h"
#include "dx/dxview.h"
#include "err/derror.h"
#include "sys/sysfile.h"

namespace {

constexpr size_t kDefaultMemory = 64u << 20;
constexpr unsigned kMaxThreads = 4;

using Progress = std::function<void(int32_t, int32_t)>;
using Stop = std::function<bool()>;

// True when the caller asks the rebuild to give up.
bool stopped(const Stop& stop) { return stop && stop(); }

// Cuts the index file back to two zero blocks, through the cache.
int empty_index(FileControlBlock* file) {
  std::string path = file->name + ".i";
  std::vector<uint8_t> zeros(2 * dx::kBlockSize, 0);
  if (sys::file_truncate(file->index_handle, 0) != 0 ||
      dx::index_cache().write(file->index_handle, zeros.data(), zeros.size(), 0) !=
          static_cast<long>(zeros.size())) {
    dseterr(derr::kCantMakeIndex, path.c_str(), errno);
    return 0;
  }
  return 1;
}

// The old way: every active record's entries inserted one at a time.
int insert_each(FileControlBlock* file, int32_t count, const Progress& progress, const Stop& stop) {
  for (int32_t r = 1; r <= count; ++r) {
    if (progress) progress(r - 1, count);
    if ((r & 4095) == 1 && stopped(stop)) return 0;
    if (dread(file, r) == 0) {
      (void)derror();
      continue;
    }
    if (file->record_buffer[0] != kStatusActive) continue;
    file->current_record = r;
    if (dixadd(file) == 0) return 0;
  }
  return 1;
}

struct IndexBuild {
  int index = 0;
  dx::Tree tree;
  const std::vector<KeyPart>* parts = nullptr;
  std::unique_ptr<dx::EntrySorter> sorter;
};

enum class Outcome { Built, Unsortable, Failed, Stopped };

// The entry of one index for a record (record_length bytes); false (1028)
// when a key part lies outside the record.
bool entry_of(FileControlBlock* file, const IndexBuild& b, const uint8_t* rec, int32_t recno, uint8_t* entry) {
  dx::put32(entry, recno);
  size_t at = 4;
  for (const KeyPart& p : *b.parts) {
    size_t from = static_cast<size_t>(file->data_offset) + p.offset;
    if (from + p.length > file->record_length) {
      dseterr(derr::kIndexInconsistent, file->name.c_str(), b.index);
      return false;
    }
    std::memcpy(entry + at, rec + from, p.length);
    at += p.length;
  }
  return true;
}

// The records of the data file in number order, read a large piece at a
// time straight from the file: the record cache writes through, so the file
// holds every record written, and a scan that passes once keeps nothing.
class RecordScan {
 public:
  explicit RecordScan(FileControlBlock* f) : f_(f) {
    len_ = f->record_length;
    size_ = dx::record_cache().size(f->data_handle);
    size_t per = std::max<size_t>(kPiece / std::max<size_t>(len_, 1), 1);
    // No more than the file holds, and not cleared first: a small file
    // takes a small buffer, and every byte used is read into it.
    if (size_ >= 0 && len_ > 0) per = std::clamp<size_t>(static_cast<size_t>(size_) / len_, 1, per);
    capacity_ = per * len_;
    buf_ = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(capacity_, 1));
  }
  // Record r (status byte first), nullptr when the file does not hold it
  // whole; *failed with the error recorded when a read failed.
  const uint8_t* record(int32_t r, bool* failed) {
    int64_t pos = (f_->flags & kFlagReuse) != 0 ? r : static_cast<int64_t>(r) - 1;
    if (len_ == 0 || size_ < 0 || pos < 0) return nullptr;
    int64_t at = pos * static_cast<int64_t>(len_);
    if (at + static_cast<int64_t>(len_) > size_) return nullptr;
    if (at < from_ || at + static_cast<int64_t>(len_) > from_ + static_cast<int64_t>(held_)) {
      size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(capacity_), size_ - at));
      want -= want % len_;
      long got = sys::file_read_at(f_->data_handle, buf_.get(), want, at);
      if (got != static_cast<long>(want)) {
        dseterr(derr::kIoError, f_->name.c_str(), got < 0 ? errno : EIO);
        *failed = true;
        return nullptr;
      }
      from_ = at;
      held_ = want;
    }
    return buf_.get() + (at - from_);
  }

 private:
  static constexpr size_t kPiece = 1 << 20;
  FileControlBlock* f_;
  size_t len_ = 0;
  int64_t size_ = -1;
  std::unique_ptr<uint8_t[]> buf_;
  size_t capacity_ = 0;  // bytes of buf_, whole records
  int64_t from_ = 0;
  size_t held_ = 0;
};

Outcome build_all(FileControlBlock* file, int32_t count, const Progress& progress, size_t memory, const Stop& stop) {
  int list[dx::kMaxIndexes];
  int n = dixlist(file, list);
  std::vector<IndexBuild> builds(static_cast<size_t>(n));
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  size_t share = (memory == 0 ? kDefaultMemory : memory) / static_cast<size_t>(std::max(n, 1));
  for (int k = 0; k < n; ++k) {
    IndexBuild& b = builds[static_cast<size_t>(k)];
    b.index = list[k];
    if (dsetix(file, b.index) < 0 || !dx::view_of(file, &b.tree)) return Outcome::Failed;
    if (b.tree.m < 2 || b.tree.esize > dx::kBlockSize) return Outcome::Unsortable;
    b.parts = file->current_key_parts;
    b.sorter = std::make_unique<dx::EntrySorter>(dx::sort_key_size(b.tree), b.tree.esize, share, static_cast<int>(threads));
  }
  const dx::Tree& any = builds.empty() ? dx::Tree{} : builds[0].tree;
  uint8_t entry[dx::kBlockSize];
  uint8_t key[2 * dx::kBlockSize];
  RecordScan scan(file);
  for (int32_t r = 1; r <= count; ++r) {
    if ((r & 4095) == 1) {
      if (progress) progress(r - 1, count);
      if (stopped(stop)) return Outcome::Stopped;
    }
    bool failed = false;
    const uint8_t* rec = scan.record(r, &failed);
    if (failed) return Outcome::Failed;
    if (rec == nullptr || rec[0] != kStatusActive) continue;
    for (IndexBuild& b : builds) {
      if (!entry_of(file, b, rec, r, entry)) return Outcome::Failed;
      if (!dx::sort_key(b.tree, entry, key)) return Outcome::Unsortable;
      if (!b.sorter->add(key, entry)) {
        dx::io_failed(b.tree, b.sorter->error());
        return Outcome::Failed;
      }
    }
  }
  if (progress) progress(count, count);
  // The trees go behind the two header blocks, straight to the file: the
  // cache holds nothing of it from here on.
  if (dx::index_cache().flush(file->index_handle) == 0) return Outcome::Failed;
  dx::index_cache().forget(file->index_handle);
  int32_t roots[dx::kRootSlots] = {};
  int32_t next_block = dx::kFirstNode;
  for (IndexBuild& b : builds) {
    if (stopped(stop)) return Outcome::Stopped;
    if (!b.sorter->finish()) {
      dx::io_failed(b.tree, b.sorter->error());
      return Outcome::Failed;
    }
    dx::BottomUpWriter w(file->index_handle, b.tree.esize, b.tree.m, b.sorter->count(), next_block);
    for (uint32_t n = 1; const uint8_t* e = b.sorter->next(); ++n) {
      if (!w.add(e)) break;
      if ((n & 65535) == 0 && stopped(stop)) return Outcome::Stopped;
    }
    if (b.sorter->error() != 0) {
      dx::io_failed(b.tree, b.sorter->error());
      return Outcome::Failed;
    }
    if (!w.finish(&roots[b.index], &next_block)) {
      dx::io_failed(b.tree, w.error());
      return Outcome::Failed;
    }
    b.sorter.reset();
  }
  uint8_t table[dx::kBlockSize] = {};
  for (int i = 0; i < dx::kRootSlots; ++i) dx::put32(table + dx::root_offset(i), roots[i]);
  if (sys::file_write_at(file->index_handle, table, sizeof table, 0) != static_cast<long>(sizeof table)) {
    dx::io_failed(any, errno ? errno : EIO);
    return Outcome::Failed;
  }
  return Outcome::Built;
}

}  // namespace

int dxrebuild(FileControlBlock* file, const Progress& progress, size_t memory, const Stop& stop) {
  if (dcheck(file, kNeedWrite | kNeedIndexed) == 0) return 0;
  if (empty_index(file) == 0) return 0;
  int32_t saved_record = file->current_record;
  int16_t saved_flag = file->current_flag;
  int16_t saved_index = file->current_index;
  int ok = 0;
  int32_t count = dnrec(file);
  if (count >= 0) {
    Outcome got = build_all(file, count, progress, memory, stop);
    if (got == Outcome::Built) ok = 1;
    else if (got == Outcome::Unsortable) ok = empty_index(file) && insert_each(file, count, progress, stop);
  }
  if (saved_index >= 0) (void)dsetix(file, saved_index);
  file->current_record = saved_record;
  file->current_flag = saved_flag;
  file->cursor_block = 0;
  file->cursor_position = -1;
  return ok;
}
