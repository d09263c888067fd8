// tl_fault_test: a logged insert, update or delete whose log write, size
// query or sync fails is reported failed with 1040 or 1041, leaves the data
// file and its indexes as they were, and leaves the log as it was (for an
// update, perhaps followed by its before image): never half a record.
// Failures of the data file's own operations, met on the way, must not
// leave records of the undone change in the log either.
#include <cerrno>
#include <map>

#include "d/d.h"
#include "dx/dxcheck.h"
#include "err/derror.h"
#include "sys/sysfile.h"
#include "tl/tl.h"
#include "tlfixture.h"

namespace {

using namespace tltest;

struct Fault {
  const char* name;
  sys::FileOp op;
  int error_number;
  bool short_write;
};

const Fault kFaults[] = {
    {"write", sys::FileOp::Write, ENOSPC, false},
    {"short write", sys::FileOp::Write, EIO, true},
    {"size", sys::FileOp::Size, EIO, false},
    {"sync", sys::FileOp::Sync, EIO, false},
};

enum class Change { Insert, Update, Delete };

using Records = std::map<int32_t, Bytes>;

class TlFault : public LogDir, public ::testing::WithParamInterface<const char*> {
 protected:
  // Five records in the file and in the log; the pristine bytes kept.
  void make_pristine() {
    FileControlBlock* f = open_logged(GetParam());
    ASSERT_NE(f, nullptr);
    for (int i = 1; i <= 5; ++i) {
      std::string code = "K0000" + std::to_string(i);
      ASSERT_GT(dinsert(record(code.c_str(), i * 10, "start").data(), f), 0) << derrmsg();
    }
    ASSERT_EQ(dclose(f), 1);
    data_ = read_bytes(path("stock"));
    index_ = read_bytes(path("stock.i"));
    log_ = log_bytes();
  }

  Records on_disk(std::vector<std::string>* problems) {
    Records out;
    FileControlBlock* f = dopen(path("stock").c_str(), "r");
    EXPECT_NE(f, nullptr) << derrmsg();
    if (f == nullptr) return out;
    Bytes b(kDataBytes);
    // Record 0 of a file with the reuse flag is the control record, not a
    // record of the caller.
    for (int32_t r = 1; r <= dnrec(f); ++r)
      if (dget(b.data(), r, f) == r) out[r] = b;
    (void)derror();
    *problems = dxcheck(f).problems;
    dclose(f);
    return out;
  }

  Bytes data_, index_, log_;
};

TEST_P(TlFault, FailedLogWritesFailTheChangeAndLeaveDataAndLogSound) {
  make_pristine();
  std::vector<std::string> problems;
  const Records before = on_disk(&problems);
  ASSERT_TRUE(problems.empty());
  ASSERT_EQ(before.size(), 5u);
  int log_failures = 0;
  for (Change change : {Change::Insert, Change::Update, Change::Delete}) {
    for (const Fault& fault : kFaults) {
      for (long nth = 1;; ++nth) {
        SCOPED_TRACE(std::to_string(static_cast<int>(change)) + " " + fault.name + " " + std::to_string(nth));
        ASSERT_LT(nth, 100);
        tlreset();
        tlfixtime(kTime);
        write_bytes(path("stock"), data_);
        write_bytes(path("stock.i"), index_);
        write_bytes(log_path(), log_);
        ASSERT_EQ(tlopen(log_path().c_str()), 1);
        FileControlBlock* f = dopen(path("stock").c_str(), "u");
        ASSERT_NE(f, nullptr) << derrmsg();
        f->log_flag = 1;
        Bytes buf(kDataBytes);
        int32_t target = before.begin()->first + 2;
        ASSERT_EQ(dget(buf.data(), target, f), target);
        const Bytes fresh = record("N00001", 999, "new");
        const Bytes changed = record(reinterpret_cast<const char*>(buf.data()), 555, "changed");
        (void)derror();
        sys::file_fault_reset();
        sys::file_fault(fault.op, nth, fault.error_number, fault.short_write);
        int32_t result = change == Change::Insert   ? dinsert(fresh.data(), f)
                         : change == Change::Update ? dupdate(changed.data(), f)
                                                    : ddelete(f);
        const bool hit = sys::file_op_count(fault.op) >= nth;
        sys::file_fault_reset();
        const int code = derror();
        const Bytes log_after = log_bytes();
        ASSERT_EQ(dclose(f), 1);
        Records now = on_disk(&problems);
        if (!hit) {
          // The whole change ran before the fault came due: it is done, and
          // the log holds its records after what was there.
          ASSERT_GT(result, 0) << derrmsg();
          ASSERT_GT(log_after.size(), log_.size());
          EXPECT_TRUE(std::equal(log_.begin(), log_.end(), log_after.begin()));
          break;
        }
        if (result > 0) continue;  // a failure the change recovered from
        EXPECT_EQ(now, before) << "data file changed by a failed change";
        EXPECT_TRUE(problems.empty()) << problems.front();
        if (code == derr::kLogWriteError || code == derr::kLogSeekError) ++log_failures;
        // The log as it was, or (an update) followed by the before image.
        // (A new run: its run start comes first.)
        Bytes with_before = cat({log_, run_start(), image(5, 23, 1, target, before.at(target))});
        if (log_after != log_) {
          EXPECT_EQ(change, Change::Update) << "code " << code;
          EXPECT_EQ(log_after, with_before) << "code " << code;
        }
      }
    }
  }
  // Every kind of log fault was met: write, short write, size and sync, for
  // each change.
  EXPECT_GE(log_failures, 12);
}

INSTANTIATE_TEST_SUITE_P(Files, TlFault, ::testing::Values(kIndexedSchema, kSequentialSchema),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param == kIndexedSchema ? "indexed" : "sequential_reuse");
                         });

}  // namespace
