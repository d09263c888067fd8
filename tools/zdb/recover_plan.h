// recover_plan: what `zdb recover` makes of a parsed transaction log before
// it touches any file: the data files the log changes (by data base and
// logical file name) and the changes to make, in the order to make them.
// Every record is checked here: an image must belong to a file that a
// file-opened record named (by its identity), and its record type and
// operation must go together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log_read.h"

namespace zdb {

struct PlannedChange {
  size_t index = 0;       // of the record in the log, from 0
  size_t file = 0;        // into RecoverPlan::files
  int type = 0;           // kLogBeforeImage or kLogAfterImage
  int operation = 0;      // kLogOpInsert, kLogOpUpdate or kLogOpDelete
  int32_t record = 0;
  std::vector<uint8_t> data;
};

struct RecoverPlan {
  std::vector<std::string> files;        // "database~logical", each once
  std::vector<PlannedChange> changes;    // in the order to make them
};

// Forward (undo false): every image of the log in order. Undo: the images
// of the log's last run, newest first; the last run is the one whose
// run-start record stands last, and its records are told from those of
// other processes writing at the same time by their file identities. False
// with the reason (naming the record, counted from 1) for a log that
// cannot be recovered; a log without changes is no error.
bool plan_recovery(const Log& log, bool undo, RecoverPlan& plan, std::string& error);

}  // namespace zdb
