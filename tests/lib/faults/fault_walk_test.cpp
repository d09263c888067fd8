// fault_walk_test: every file operation of an insert, an update and a
// delete fails in turn (each kind: read, write, short write, size, sync,
// close), on each access method, with the library's normal caching. The
// operation and the close that follows it run with the fault armed; then
// the file is opened afresh from disk. An operation and close reported as
// done (a failed read may be tried again) must be done on disk with every
// index in step: a failure is never reported as success. Otherwise the
// records on disk are the ones before the operation or the ones after it,
// no other record is lost or changed, and the indexes agree with the data
// file or `reindex` repairs them without touching a record.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "d/d.h"
#include "d/drec.h"
#include "dx/dx.h"
#include "dx/dxcheck.h"
#include "err/derror.h"
#include "schema.h"
#include "sys/sysfile.h"

namespace {

struct Method {
  const char* name;
  const char* schema;
};

// Fields: code char 6 (the key), qty integer (a second index), note char 10.
const Method kMethods[] = {
    {"sequential", "access sequential\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n"},
    {"sequential_reuse",
     "access sequential\nreuse\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n"},
    {"hashed", "access hashed\nrecords 601\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n"},
    {"indexed", "access indexed\nfield code char 6\nfield qty integer\nfield note char 10\nkey code\nindex qty\n"},
};

struct Fault {
  const char* name;
  sys::FileOp op;
  int error_number;
  bool short_write;
};

const Fault kFaults[] = {
    {"read", sys::FileOp::Read, EIO, false},   {"write", sys::FileOp::Write, ENOSPC, false},
    {"short write", sys::FileOp::Write, EIO, true}, {"size", sys::FileOp::Size, EIO, false},
    {"sync", sys::FileOp::Sync, EIO, false},   {"close", sys::FileOp::Close, EIO, false},
};

enum class Change { Insert, Update, Delete };
const char* change_name(Change c) { return c == Change::Insert ? "insert" : c == Change::Update ? "update" : "delete"; }

constexpr int kRecords = 150;  // enough for indexes of more than one node
constexpr int kRecordBytes = 18;  // the data part: 6 + 2 + 10

using Records = std::map<int32_t, std::vector<uint8_t>>;

std::vector<uint8_t> record(int id, int qty, const char* note) {
  std::vector<uint8_t> b(kRecordBytes, ' ');
  char code[8];
  std::snprintf(code, sizeof code, "c%05d", id);
  std::memcpy(b.data(), code, 6);
  b[6] = static_cast<uint8_t>(qty & 0xFF);
  b[7] = static_cast<uint8_t>((qty >> 8) & 0xFF);
  std::memcpy(b.data() + 8, note, std::min<size_t>(10, std::strlen(note)));
  return b;
}

std::string read_file(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class FaultWalk : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zarfault.XXXXXX";
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back(0);
    ASSERT_NE(mkdtemp(b.data()), nullptr);
    dir_ = b.data();
    base_ = dir_ + "/f";
    zdb::Schema s;
    std::string error;
    ASSERT_TRUE(zdb::parse_schema(GetParam().schema, s, error)) << error;
    std::vector<uint8_t> dict = zdb::encode_dictionary(s.dict);
    write_file(base_ + ".d", std::string(dict.begin(), dict.end()));
    FileControlBlock* f = dopen(base_.c_str(), "w");
    ASSERT_NE(f, nullptr) << derrmsg();
    ASSERT_EQ(f->record_length - f->data_offset, kRecordBytes);
    for (int i = 1; i <= kRecords; ++i) ASSERT_GT(dinsert(record(i, (i * 37) % 101, "start").data(), f), 0) << derrmsg();
    ASSERT_EQ(dclose(f), 1);
    f = dopen(base_.c_str(), "u");
    ASSERT_NE(f, nullptr) << derrmsg();
    // Some deleted records, so that the reuse chain and the hash probes
    // have something to step over.
    std::vector<uint8_t> buf(kRecordBytes);
    for (int i = 10; i <= kRecords; i += 17) {
      std::vector<uint8_t> k = record(i, 0, "");
      ASSERT_GT(dfindk(k.data(), f), 0) << i << ": " << derrmsg();
      ASSERT_GT(ddelete(f), 0) << derrmsg();
    }
    ASSERT_EQ(dclose(f), 1);
    pristine_data_ = read_file(base_);
    pristine_index_ = read_file(base_ + ".i");
  }
  void TearDown() override {
    for (const char* s : {"", ".d", ".i"}) std::remove((base_ + s).c_str());
    std::remove(dir_.c_str());
  }

  void restore() {
    write_file(base_, pristine_data_);
    write_file(base_ + ".i", pristine_index_);
  }

  // The active records on disk, read through a fresh open.
  Records on_disk(std::vector<std::string>* problems) {
    Records out;
    FileControlBlock* f = dopen(base_.c_str(), "r");
    EXPECT_NE(f, nullptr) << derrmsg();
    if (f == nullptr) return out;
    std::vector<uint8_t> b(kRecordBytes);
    for (int32_t r = 1; r <= dnrec(f); ++r)
      if (dget(b.data(), r, f) == r) out[r] = b;
    (void)derror();
    *problems = dxcheck(f).problems;
    dclose(f);
    return out;
  }

  // Rebuilds the indexes from the data file: the repair `zdb reindex` makes.
  bool reindex() {
    FileControlBlock* f = dopen(base_.c_str(), "u");
    if (f == nullptr) return false;
    bool ok = dxrebuild(f) == 1 && dxcheck(f).problems.empty();
    return dclose(f) == 1 && ok;
  }

  std::string dir_, base_, pristine_data_, pristine_index_;
};

std::string differences(const Records& want, const Records& got) {
  std::string out;
  for (const auto& [n, r] : want)
    if (!got.count(n)) out += " lost " + std::to_string(n);
    else if (got.at(n) != r) out += " changed " + std::to_string(n);
  for (const auto& [n, r] : got)
    if (!want.count(n)) out += " extra " + std::to_string(n);
  return out;
}

TEST_P(FaultWalk, EveryFailingFileOperationIsReportedAndLosesNothing) {
  restore();
  std::vector<std::string> problems;
  const Records before = on_disk(&problems);
  ASSERT_TRUE(problems.empty());
  ASSERT_EQ(before.size(), static_cast<size_t>(kRecords - 9));
  const int target_id = 33;
  int32_t target = -1;
  for (const auto& [n, r] : before)
    if (r == record(target_id, (target_id * 37) % 101, "start")) target = n;
  ASSERT_GT(target, 0);

  int walked = 0;
  for (Change change : {Change::Insert, Change::Update, Change::Delete}) {
    for (const Fault& fault : kFaults) {
      for (long nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(change_name(change)) + ", " + fault.name + " " + std::to_string(nth));
        ASSERT_LT(nth, 400) << "the operation never stopped reaching new file operations";
        restore();
        FileControlBlock* f = dopen(base_.c_str(), "u");
        ASSERT_NE(f, nullptr) << derrmsg();
        sys::file_fault_reset();
        sys::file_fault(fault.op, nth, fault.error_number, fault.short_write);

        std::vector<uint8_t> buf(kRecordBytes);
        const std::vector<uint8_t> fresh = record(9000, 4242, "inserted");
        const std::vector<uint8_t> changed = record(target_id, 777, "updated");
        int32_t result = -1;
        if (change == Change::Insert) {
          result = dinsert(fresh.data(), f);
        } else {
          std::vector<uint8_t> key = record(target_id, 0, "");
          if (dfindk(key.data(), f) == target)
            result = change == Change::Update ? dupdate(changed.data(), f) : ddelete(f);
        }
        const int closed = dclose(f);
        const bool hit = sys::file_op_count(fault.op) >= nth;
        sys::file_fault_reset();
        (void)derror();
        if (!hit) {
          // Past the last operation of this kind: the change went through.
          ASSERT_GT(result, 0);
          ASSERT_EQ(closed, 1);
          break;
        }
        ++walked;
        const bool succeeded = result > 0 && closed == 1;

        Records after = on_disk(&problems);
        Records done = before;
        if (change == Change::Insert) {
          if (succeeded) done[result] = fresh;
          for (const auto& [n, r] : after)
            if (!before.count(n) && r == fresh) done[n] = fresh;
        } else if (change == Change::Update) {
          done[target] = changed;
        } else {
          done.erase(target);
        }
        if (succeeded) {
          // Reported as done (a read that failed was tried again): it must
          // be done, on disk, with every index in step.
          EXPECT_EQ(differences(done, after), "") << "reported as success but not done";
          EXPECT_TRUE(problems.empty()) << "reported as success, index left damaged: " << problems.front();
          continue;
        }
        if (differences(before, after) != "" && differences(done, after) != "")
          ADD_FAILURE() << "records neither as before nor as after:" << differences(before, after);
        if (change == Change::Insert && done.size() == before.size() && after.size() != before.size())
          ADD_FAILURE() << "an insert left a record that is not the inserted one";
        if (!problems.empty()) {
          ASSERT_TRUE(reindex()) << problems.front();
          std::vector<std::string> again;
          EXPECT_EQ(differences(after, on_disk(&again)), "");
          EXPECT_TRUE(again.empty()) << again.front();
        }
      }
    }
  }
  EXPECT_GT(walked, 30);
}

INSTANTIATE_TEST_SUITE_P(Methods, FaultWalk, ::testing::ValuesIn(kMethods),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
