// recover_plan: the changes of a transaction log, checked and in order.
#include "recover_plan.h"

#include <algorithm>
#include <map>

#include "tl/tl.h"

namespace zdb {
namespace {

// The process part of a file identity (0 for logs written by tests).
uint32_t process_of(uint32_t identity) { return identity >> 10; }

std::string at(size_t i) { return "record " + std::to_string(i + 1) + ": "; }

// An update may carry either image, an insert only the one after it and a delete only the one
// before. Any other record type gives false, so this check also stops types the caller's switch
// does not know.
bool valid_image(int type, int op) {
  if (type == kLogAfterImage) return op == kLogOpInsert || op == kLogOpUpdate;
  if (type == kLogBeforeImage) return op == kLogOpUpdate || op == kLogOpDelete;
  return false;
}

}  // namespace

bool plan_recovery(const Log& log, bool undo, RecoverPlan& plan, std::string& error) {
  // Filled only at the very end, so a refused log leaves the plan empty.
  plan = RecoverPlan{};
  // Follows the log as it is read: an identity names a file only between its opening and its
  // closing, and may name another one later.
  std::map<uint32_t, std::string> bound;  // identity -> database~logical
  std::map<std::string, size_t> file_index;
  std::vector<PlannedChange> all;
  std::vector<uint32_t> identity_of;      // of each change in all
  size_t last_run = 0;
  bool have_run = false;
  size_t changes_before_last_run = 0;
  for (size_t i = 0; i < log.records.size(); ++i) {
    const LogRecord& r = log.records[i];
    switch (r.type) {
      case kLogRunStart:
        last_run = i;
        have_run = true;
        // Changes from this position on follow the latest run start. Without any run start it
        // stays 0 and undo considers the whole log.
        changes_before_last_run = all.size();
        break;
      case kLogFileOpened:
        if (r.base.empty() || r.logical.empty()) {
          error = at(i) + "a file-opened record without a data base or logical file name";
          return false;
        }
        // The tilde joins the two names below, so one inside a name would let different pairs
        // meet: "a~b" with "c" and "a" with "b~c" both give "a~b~c".
        if (r.base.find('\0') != std::string::npos || r.logical.find('\0') != std::string::npos ||
            r.base.find('~') != std::string::npos || r.logical.find('~') != std::string::npos) {
          error = at(i) + "a file-opened record whose names are not names";
          return false;
        }
        bound[r.identity] = r.base + "~" + r.logical;
        break;
      case kLogFileClosed:
        if (r.operation != kLogOpClose) {
          error = at(i) + "a file-closed record with operation " + std::to_string(r.operation);
          return false;
        }
        bound.erase(r.identity);
        break;
      default: {
        if (!valid_image(r.type, r.operation)) {
          error = at(i) + (r.type == kLogAfterImage ? "an after" : "a before") + " image with operation " +
                  std::to_string(r.operation);
          return false;
        }
        auto b = bound.find(r.identity);
        if (b == bound.end()) {
          error = at(i) + "an image of file " + std::to_string(r.identity) + ", which no file-opened record names";
          return false;
        }
        if (r.record < 1) {
          error = at(i) + "an image of record " + std::to_string(r.record);
          return false;
        }
        // Numbered by name, not identity, so a file opened under two identities is one file. The
        // size is taken before the insertion: the first name gets 0, the next 1, and a known name
        // keeps its number.
        auto [f, added] = file_index.emplace(b->second, file_index.size());
        (void)added;
        PlannedChange c;
        c.index = i;
        c.file = f->second;
        c.type = r.type;
        c.operation = r.operation;
        c.record = r.record;
        c.data = r.data;
        all.push_back(std::move(c));
        // Kept in step with all, because a planned change does not carry the identity that undo
        // filters by.
        identity_of.push_back(r.identity);
      }
    }
  }
  (void)have_run;
  std::vector<PlannedChange> chosen;
  if (!undo) {
    chosen = std::move(all);
  } else {
    // The run-start record is written in one piece with its run's first
    // record: that record's identity tells the run's process.
    uint32_t process = 0;
    bool known = false;
    if (last_run + 1 < log.records.size()) {
      const LogRecord& first = log.records[last_run + 1];
      if (first.type != kLogRunStart) {
        process = process_of(first.identity);
        known = true;
      }
    }
    // The test comes before the decrement, so with 5 changes and 2 before the run, k goes 4, 3, 2
    // and never wraps below zero. An unknown or zero process turns the filter off.
    for (size_t k = all.size(); k-- > changes_before_last_run;)
      if (!known || process == 0 || process_of(identity_of[k]) == process) chosen.push_back(std::move(all[k]));
  }
  // Only the files that are changed, in the order they are first met.
  std::vector<size_t> renumber(file_index.size(), SIZE_MAX);
  std::vector<std::string> names(file_index.size());
  for (const auto& [name, i] : file_index) names[i] = name;
  // Changes on files 2, 0, 2 become 0, 1, 0, and the plan lists the names of 2 and 0; files with
  // no chosen change drop out.
  for (PlannedChange& c : chosen) {
    if (renumber[c.file] == SIZE_MAX) {
      renumber[c.file] = plan.files.size();
      plan.files.push_back(names[c.file]);
    }
    c.file = renumber[c.file];
  }
  plan.changes = std::move(chosen);
  return true;
}

}  // namespace zdb
