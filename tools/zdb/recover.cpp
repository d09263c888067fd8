// recover: `zdb recover [--wait] LOG` rolls the data files of a transaction
// log forward from a backup: the changes of every run in the log, in the
// order they were made, are made again (inserts from the after images,
// updates from the before and after images, deletes from the before
// images), then each file's indexes are made anew and the file is checked.
// `zdb recover --undo LOG` takes the changes of the log's last run back
// out of the live files, newest first, with the before images.
//
// Files are known by the file-opened records (data base and logical file
// name, looked up in the data base directory) and, in the images, by the
// identity those records gave them. Nothing is written to a data file
// until the whole log has been read and checked and every change has been
// made on a copy of each file beside it (N.zdb-recover~): a damaged log, a
// log that does not match the files (a record number beyond a file, an
// image of the wrong length, a before image other than the record, an
// insert that lands elsewhere), or a file another process holds, is
// refused with one line and nothing changed. Only when every copy is
// complete, indexed, checked and synced are the copies renamed over the
// files. Every file stays under the writer's lock to the end.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "beside.h"
#include "commands.h"
#include "d/d.h"
#include "d/drec.h"
#include "data_name.h"
#include "dx/dx.h"
#include "dx/dxcheck.h"
#include "dx/dxnode.h"
#include "err/derror.h"
#include "log_read.h"
#include "recover_plan.h"
#include "progress.h"
#include "stop.h"
#include "tl/tl.h"

namespace zdb {
namespace {

// One data file of the log, with its lock and its work copy.
struct Target {
  std::string name;   // database~logical
  std::string path;   // the data file
  std::string work;   // the copy changes are made on
  FileLockHold lock;
  FileControlBlock* f = nullptr;  // the open copy
  long changes = 0;
  bool indexed = false;
};

bool same_path(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return a == b;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void remove_work(const Target& t) {
  remove_file(t.work);
  remove_file(t.work + ".d");
  remove_file(t.work + ".i");
}

// The data part of the record buffer.
std::vector<uint8_t> data_part(const FileControlBlock* f) {
  return std::vector<uint8_t>(f->record_buffer.begin() + f->data_offset, f->record_buffer.end());
}

bool chained(const FileControlBlock* f) {
  return (f->flags & kFlagReuse) != 0 && f->data_offset + 4u <= f->record_length &&
         (f->access_method == kSequential || f->access_method == kIndexed);
}

// Reads record r into the record buffer; false when it is not there.
bool read_record(FileControlBlock* f, int32_t r) {
  if (r < 1 || r > dnrec(f) || dread(f, r) == 0) {
    (void)derror();
    return false;
  }
  return true;
}

// Replays one change on the copy. False with why.
bool redo(Target& t, const PlannedChange& c, std::string& why) {
  FileControlBlock* f = t.f;
  std::vector<uint8_t> buffer(c.data.begin(), c.data.end());
  buffer.resize(static_cast<size_t>(f->record_length), 0);
  if (c.type == kLogAfterImage && c.operation == kLogOpInsert) {
    int32_t n = dinsert(buffer.data(), f);
    if (n < 0) {
      why = std::string("the insert fails: ") + derrmsg();
      return false;
    }
    if (n != c.record) {
      why = "the insert lands in record " + std::to_string(n) + ", not " + std::to_string(c.record) +
            ": the file is not the one the log began from";
      return false;
    }
    return true;
  }
  if (!read_record(f, c.record) || f->record_buffer[0] != kStatusActive) {
    why = "record " + std::to_string(c.record) + " is not an active record of the file";
    return false;
  }
  if (c.type == kLogBeforeImage && data_part(f) != c.data) {
    why = "the before image is not record " + std::to_string(c.record) + " as the file holds it";
    return false;
  }
  std::vector<uint8_t> scratch(static_cast<size_t>(f->record_length) + 1, 0);
  if (dget(scratch.data(), c.record, f) < 0) {
    why = std::string("record ") + std::to_string(c.record) + ": " + derrmsg();
    return false;
  }
  if (c.type == kLogBeforeImage && c.operation == kLogOpDelete) {
    if (ddelete(f) < 0) {
      why = std::string("the delete fails: ") + derrmsg();
      return false;
    }
    return true;
  }
  if (c.type == kLogAfterImage && c.operation == kLogOpUpdate) {
    std::vector<uint8_t> after(c.data.begin(), c.data.end());
    after.resize(static_cast<size_t>(f->record_length), 0);
    if (dupdate(after.data(), f) < 0) {
      why = std::string("the update fails: ") + derrmsg();
      return false;
    }
  }
  return true;  // the before image of an update: checked
}

// Takes one change back out of the copy, by the record's bytes; the
// indexes are made anew afterwards. False with why.
bool undo(Target& t, const PlannedChange& c, std::string& why) {
  FileControlBlock* f = t.f;
  const std::string at = "record " + std::to_string(c.record);
  if (!read_record(f, c.record)) {
    why = at + " is beyond the file";
    return false;
  }
  const bool active = f->record_buffer[0] == kStatusActive;
  if (c.type == kLogAfterImage) {
    if (!active || data_part(f) != c.data) {
      why = at + " is not as the change left it: the file was changed after the run";
      return false;
    }
    if (c.operation == kLogOpUpdate) return true;  // its before image restores it
    // An insert: the record goes, and with the reuse chain it is linked in.
    std::fill(f->record_buffer.begin(), f->record_buffer.end(), 0);
    f->record_buffer[0] = kStatusDeleted;
    if (chained(f)) {
      std::vector<uint8_t> control(f->record_buffer.size(), 0);
      int32_t head = 0;
      if (dread(f, 0) != 0 && f->record_buffer[0] == kStatusActive)
        head = dx::get32(f->record_buffer.data() + f->data_offset);
      (void)derror();
      std::fill(f->record_buffer.begin(), f->record_buffer.end(), 0);
      f->record_buffer[0] = kStatusDeleted;
      dx::put32(f->record_buffer.data() + f->data_offset, head);
      if (dwrite(f, c.record) == 0) {
        why = derrmsg();
        return false;
      }
      control[0] = kStatusActive;
      dx::put32(control.data() + f->data_offset, c.record);
      f->record_buffer = control;
      if (dwrite(f, 0) == 0) {
        why = derrmsg();
        return false;
      }
      return true;
    }
    if (dwrite(f, c.record) == 0) {
      why = derrmsg();
      return false;
    }
    return true;
  }
  // A before image: the record as it was before the change.
  if (c.operation == kLogOpUpdate && !active) {
    why = at + " is not active: the file was changed after the run";
    return false;
  }
  if (c.operation == kLogOpDelete) {
    if (active) {
      why = at + " is active again: the file was changed after the run";
      return false;
    }
    if (chained(f)) {
      // Unlink the record from the chain of deleted records.
      int32_t link_of_r = dx::get32(f->record_buffer.data() + f->data_offset);
      int32_t from = 0;
      int32_t steps = 0, count = dnrec(f);
      while (steps++ <= count) {
        if (dread(f, from) == 0) break;
        if (from == 0 && f->record_buffer[0] != kStatusActive) break;
        int32_t next = dx::get32(f->record_buffer.data() + f->data_offset);
        if (next == 0) break;
        if (next == c.record) {
          dx::put32(f->record_buffer.data() + f->data_offset, link_of_r);
          if (dwrite(f, from) == 0) {
            why = derrmsg();
            return false;
          }
          break;
        }
        from = next;
      }
      (void)derror();
    }
  }
  std::fill(f->record_buffer.begin(), f->record_buffer.end(), 0);
  f->record_buffer[0] = kStatusActive;
  std::copy(c.data.begin(), c.data.end(), f->record_buffer.begin() + f->data_offset);
  if (dwrite(f, c.record) == 0) {
    why = derrmsg();
    return false;
  }
  return true;
}

int refuse(const std::vector<std::unique_ptr<Target>>& targets, const std::string& text) {
  for (const auto& t : targets) {
    if (t->f != nullptr) dclose(t->f);
    t->f = nullptr;
    remove_work(*t);
  }
  complain(text + "; nothing changed");
  return 1;
}

}  // namespace

int recover_command(int argc, char** argv) {
  bool undo_run = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--undo") == 0) undo_run = true;
    else args.emplace_back(argv[i]);
  }
  if (args.size() != 1) {
    return wrong_use("recover");
  }
  const std::string log_name = args[0];
  std::ifstream in(log_name, std::ios::binary);
  if (!in) {
    complain("can't open `" + log_name + "' [" + std::strerror(errno) + "]");
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    complain("can't read `" + log_name + "'");
    return 1;
  }
  Log log;
  std::string error;
  if (!parse_log(bytes.data(), bytes.size(), log, error)) {
    complain(log_name + ": " + error + "; nothing changed");
    return 1;
  }
  RecoverPlan plan;
  if (!plan_recovery(log, undo_run, plan, error)) {
    complain(log_name + ": " + error + "; nothing changed");
    return 1;
  }

  // Every file: found in the data base directory, locked, its copy made.
  arm_stop_signals();
  std::vector<std::unique_ptr<Target>> targets;
  std::vector<size_t> target_of;  // of each file of the plan
  for (const std::string& name : plan.files) {
    auto t = std::make_unique<Target>();
    t->name = name;
    DataName dn;
    if (!resolve_data_name(name, Use::Change, dn)) {
      std::string why = derrmsg();
      (void)derror();
      return refuse(targets, log_name + ": " + name + ": " + why);
    }
    // Two logical names of one data file are one file to recover.
    size_t same = targets.size();
    for (size_t k = 0; k < targets.size(); ++k)
      if (same_path(targets[k]->path, dn.path)) same = k;
    target_of.push_back(same);
    if (same < targets.size()) continue;
    t->path = dn.path;
    t->work = beside_name(dn.path, "recover");
    int held = t->lock.take(dn.path, name, Use::Change);
    if (held == 0) return refuse(targets, log_name + ": " + name + " is held by another process");
    if (held < 0)
      return refuse(targets, log_name + ": " + name + ": can't open `" + dn.path + "' [" + std::strerror(errno) + "]");
    remove_work(*t);
    std::string why;
    targets.push_back(std::move(t));
    Target& w = *targets.back();
    if (!copy_file(w.path, w.work, why) || !link_beside(w.path + ".d", w.work + ".d", why))
      return refuse(targets, why);
    w.f = dopen(w.work.c_str(), "u");
    if (w.f == nullptr) {
      std::string m = derrmsg();
      return refuse(targets, name + ": " + m);
    }
    w.indexed = dhasindex(w.f);
    // The copy starts from a sound index of its own, whatever the backup's
    // index file holds.
    if (w.indexed && dxrebuild(w.f) == 0) return refuse(targets, name + ": " + derrmsg());
  }
  // Images of the wrong length or beyond the file refuse the log before
  // any change is made, even on the copies.
  std::vector<int32_t> inserted(targets.size(), 0);
  for (const PlannedChange& c : plan.changes) {
    Target& t = *targets[target_of[c.file]];
    // Forward, each insert may add a record at the end; back, none does.
    if (!undo_run && c.operation == kLogOpInsert) ++inserted[target_of[c.file]];
    const size_t want = static_cast<size_t>(t.f->record_length - t.f->data_offset);
    const std::string where = log_name + ": record " + std::to_string(c.index + 1) + " (" + t.name + ", record " +
                              std::to_string(c.record) + "): ";
    if (c.data.size() != want)
      return refuse(targets, where + "an image of " + std::to_string(c.data.size()) + " bytes, the file's records hold " +
                                 std::to_string(want));
    int32_t count = dnrec(t.f);
    int32_t limit = t.f->access_method == kHashed ? count : count + inserted[target_of[c.file]];
    if (c.record < 1 || c.record > limit)
      return refuse(targets, where + "record number beyond the file (it has " + std::to_string(count) + ")");
  }
  long done = 0;
  tools::Progress progress("recover " + log_name, "changes", plan.changes.size());
  for (const PlannedChange& c : plan.changes) {
    progress.update(static_cast<uint64_t>(done));
    if (stop_requested()) return refuse(targets, std::string(stopped_by()) + " after " + std::to_string(done) +
                                                     " of " + std::to_string(plan.changes.size()) + " changes made on the copies");
    Target& t = *targets[target_of[c.file]];
    std::string why;
    bool ok = undo_run ? undo(t, c, why) : redo(t, c, why);
    if (!ok)
      return refuse(targets, log_name + ": record " + std::to_string(c.index + 1) + " (" + t.name + ", record " +
                                 std::to_string(c.record) + "): " + why);
    ++t.changes;
    ++done;
  }
  progress.finish();
  // Indexes anew, checked, everything written out and synced.
  for (auto& tp : targets) {
    Target& t = *tp;
    if (t.indexed) {
      tools::Progress indexing("recover " + t.name + ": indexing", "records", 0);
      if (dxrebuild(t.f, [&](int32_t r, int32_t count) {
            indexing.set_total(static_cast<uint64_t>(count), true);
            indexing.update(static_cast<uint64_t>(r));
          }) == 0)
        return refuse(targets, t.name + ": " + derrmsg());
      indexing.finish();
      dx::CheckReport rep = check_with_progress(t.f, "recover " + t.name + ": checking");
      if (!rep.problems.empty()) return refuse(targets, t.name + ": the index made anew does not check: " + rep.problems[0]);
    }
    int closed = dclose(t.f);
    t.f = nullptr;
    if (closed != 1) return refuse(targets, t.name + ": " + derrmsg());
    std::string report;
    if (check_file(t.work, report) != 0) {
      std::string first = report.substr(0, report.find('\n'));
      return refuse(targets, t.name + ": the recovered file does not check: " + first);
    }
    std::string why;
    if (!sync_file(t.work, why) || (t.indexed && !sync_file(t.work + ".i", why))) return refuse(targets, why);
  }
  if (stop_requested()) return refuse(targets, std::string(stopped_by()) + " before the files were put in place");
  // Into place: the index first, so a crash between the two renames leaves
  // the new index over the old data, which check reports and reindex mends.
  for (auto& tp : targets) {
    Target& t = *tp;
    std::string why;
    if ((t.indexed && !put_in_place(t.work + ".i", t.path + ".i", why)) || !put_in_place(t.work, t.path, why)) {
      complain(why);
      return 1;
    }
    remove_file(t.work + ".d");
    std::printf("%s: %ld change%s %s\n", t.name.c_str(), t.changes, t.changes == 1 ? "" : "s",
                undo_run ? "taken back" : "made again");
  }
  return 0;
}

}  // namespace zdb
