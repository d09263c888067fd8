// dxsaved: remembers which index is current and makes it current again
// when it goes out of scope, as the dix routines promise.
#pragma once

#include "d/d.h"

namespace dx {

class SavedIndex {
 public:
  explicit SavedIndex(FileControlBlock* f)
      : f_(f),
        index_(f->current_index),
        parts_(f->current_key_parts),
        esize_(f->entry_size),
        m_(f->node_capacity) {}
  ~SavedIndex() {
    f_->current_index = index_;
    f_->current_key_parts = parts_;
    f_->entry_size = esize_;
    f_->node_capacity = m_;
  }
  SavedIndex(const SavedIndex&) = delete;
  SavedIndex& operator=(const SavedIndex&) = delete;

 private:
  FileControlBlock* f_;
  int16_t index_;
  const std::vector<KeyPart>* parts_;
  uint16_t esize_;
  uint16_t m_;
};

}  // namespace dx
