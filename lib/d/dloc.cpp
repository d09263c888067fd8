// dloc: locates the key of one index held in the record buffer, by the
// file's access method: hashing for the primary key of a hashed file, a
// scan from record 1 for that of a sequential file, the index otherwise.
// kLocEqual finds the first occurrence, kLocNext the next one after the
// current record. Returns the record number, or -1 (1012 when a hashed
// file's probe limit is reached; 1018, with the current record -1, when a
// record could not be read).
#include <cerrno>
#include <cstring>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxnode.h"
#include "err/derror.h"

namespace {

int32_t g_first_deleted = -1;

// Keys up to this long are held on the stack (an index entry fits in one
// 512-byte block, so every indexed key does).
constexpr size_t kKeyOnStack = 512;

bool by_index(const FileControlBlock* f, int index) {
  return index > 0 || f->access_method == kIndexed;
}

// The record after c in the order of this index (probing for a hashed
// file's primary key); -1 when there is none.
int32_t successor(FileControlBlock* f, int index, int32_t c) {
  if (by_index(f, index)) {
    if (f->current_index != index) dsetix(f, index);
    return dxnext(f);
  }
  if (f->access_method == kSequential) return c < INT32_MAX ? c + 1 : -1;
  if (f->access_method != kHashed || f->record_count <= 0 || c < 0) return -1;
  int64_t n = f->record_count;
  int32_t next;
  if (f->probe_method == kProbeQuadratic) {
    next = static_cast<int32_t>((c + static_cast<int64_t>(f->probe_increment) - 1) % n + 1);
    f->probe_increment += 2;
  } else {
    next = static_cast<int32_t>(c % n + 1);
  }
  ++f->probe_count;
  return next;
}

bool limit_reached(const FileControlBlock* f) {
  return f->probe_limit > 0 && f->probe_count >= f->probe_limit;
}

}  // namespace

int32_t dlocdeleted() { return g_first_deleted; }

int32_t dloc(FileControlBlock* file, int index, int kind) {
  size_t want = 0;
  if (index >= 0 && static_cast<size_t>(index) < file->key_lists.size())
    for (const KeyPart& p : file->key_lists[index]) want += p.length;
  // The entry to search the index for (record number 0, then the key K),
  // and room for the key of each record looked at: on the stack for keys
  // of ordinary length, which is every key an index can hold.
  uint8_t room[4 + 2 * kKeyOnStack];
  std::vector<uint8_t> heap;
  uint8_t* entry = room;
  if (want > kKeyOnStack) {
    heap.resize(4 + 2 * want);
    entry = heap.data();
  }
  uint8_t* key = entry + 4;
  uint8_t* other = key + want;
  std::memset(key, 0, 2 * want);  // a part that the record cannot hold stays zero
  int len = dkey(file, index, key, kOutOfRecord);
  int32_t r = -1;
  if (kind == kLocEqual) {
    file->probe_count = 0;
    file->probe_increment = 1;
    if (by_index(file, index)) {
      if (file->current_index != index) dsetix(file, index);
      dx::put32(entry, 0);
      r = dxloc(file, entry);
    } else if (index == 0 && file->access_method == kHashed) {
      if (file->record_count > 0)
        r = static_cast<int32_t>(dhash(file->hash_function, key, len) % file->record_count + 1);
    } else if (index == 0 && file->access_method == kSequential) {
      r = 1;
    }
  } else {
    r = successor(file, index, file->current_record);
  }
  file->current_record = r;
  g_first_deleted = -1;
  (void)derror();
  bool found = false;
  // Bounded: a hashed file stops at its probe limit, the others at the end
  // of the file or of the index.
  for (;;) {
    if (r < 0) break;
    if (dread(file, r) == 0) {
      // Past the end of the file a slot is unused; a read that failed is
      // an error, never an empty slot for an insert to write over.
      const int saved_errno = errno;
      if (derror() == derr::kIoError) {
        dseterr(derr::kIoError, file->name.c_str(), saved_errno);
        file->current_record = -1;
        g_first_deleted = -1;
        return -1;
      }
      break;
    }
    uint8_t status = file->record_buffer[0];
    if (status == kStatusUnused) break;
    if (status == kStatusDeleted) {
      if (g_first_deleted == -1) g_first_deleted = r;
    } else {
      dkey(file, index, other, kOutOfRecord);
      if (std::memcmp(key, other, static_cast<size_t>(len)) == 0) {
        found = true;
        break;
      }
      if (file->access_method == kIndexed) break;
    }
    if (limit_reached(file)) break;
    r = successor(file, index, r);
    file->current_record = r;
  }
  if (limit_reached(file)) {
    dseterr(derr::kFileFull);
    return -1;
  }
  return found ? r : -1;
}
