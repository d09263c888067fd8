// recover_test: `zdb recover` on logs made by real runs: zdb loads and zar
// reports that insert, update and delete, on an indexed, a hashed and a
// sequential logged file, several runs in one log. Forward from a backup
// the files come out as the live files were; --undo takes the last run
// back out of the live files. Damaged logs, logs that do not match the
// files and files held by another process are refused with one line and
// nothing changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"
#include "shop_base.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;
using reliability::zdb_shop;

struct Logged {
  const char* name;     // logical file name
  const char* vars;     // the report's field variables
  const char* number;   // a numeric field: records below 3 are deleted
  const char* text;     // a text field: the others get "upd"
  const char* insert;   // assignments of the record the report inserts
  const char* csv;      // the records a load puts in
};

const Logged kLogged[] = {
    {"items", "var code\nvar qty\nvar name\n", "qty", "name",
     "    assign @9 code ( str \"new1\" )\n    assign @9 qty ( const 7 )\n    assign @9 name ( str \"added\" )\n",
     "code,qty,name\na1,1,one\na2,2,two\na3,3,three\na4,4,four\na5,5,five\n"},
    {"codes", "var code\nvar text\n", "code", "text",
     "    assign @9 code ( const 99 )\n    assign @9 text ( str \"added\" )\n",
     "code,text\n1,one\n2,two\n3,three\n4,four\n5,five\n"},
    {"notes", "var when\nvar text\n", "when", "text",
     "    assign @9 when ( const 9 )\n    assign @9 text ( str \"added\" )\n",
     "when,text\n1,one\n2,two\n3,three\n4,four\n5,five\n"},
};

// A report that deletes the records whose number field is below 3, sets
// the text field of the others to "upd", then inserts one record.
std::string changing_report(const Logged& l) {
  const std::string f = l.name;
  return "file _parmf\nfile " + f + " path=\"shop~" + f + "\" flags=1\n" + l.vars +
         "file _varf\n"
         "main:\n"
         "    read @1 " + f + "\n"
         "    test @2 done more ( eof " + f + " )\n"
         "more:\n"
         "    test @3 drop keep ( var " + l.number + " const 3 lt )\n"
         "drop:\n"
         "    delete @4 " + f + "\n"
         "    goto @5 main\n"
         "keep:\n"
         "    assign @6 " + l.text + " ( str \"upd\" )\n"
         "    update @7 " + f + "\n"
         "    goto @8 main\n"
         "done:\n" + l.insert +
         "    insert @10 " + f + "\n"
         "    end @11\n";
}

const char* kParts[] = {"items", "items.d", "items.i", "codes", "codes.d", "notes", "notes.d"};

std::map<std::string, std::string> files_of(const ScratchDir& dir) {
  std::map<std::string, std::string> m;
  for (const char* p : kParts) m[p] = dir.read(std::string("data/") + p);
  return m;
}

void put_files(const ScratchDir& dir, const std::map<std::string, std::string>& m) {
  for (const auto& [p, bytes] : m) dir.write("data/" + p, bytes);
}

std::map<std::string, std::string> dumps(const ScratchDir& dir) {
  std::map<std::string, std::string> m;
  for (const Logged& l : kLogged) m[l.name] = zdb_shop(dir, {"dump", std::string("shop~") + l.name}).out;
  return m;
}

Result zar(const ScratchDir& dir, const std::string& report) {
  std::vector<std::string> env = reliability::shop_env(dir);
  env.push_back("TMPDIR=" + dir.path());
  return reliability::run(dir, built("runtime/zar"), {report}, env);
}

void expect_clean(const ScratchDir& dir) {
  for (const Logged& l : kLogged) {
    Result c = zdb_shop(dir, {"check", std::string("data/") + l.name});
    EXPECT_EQ(c.status, 0) << l.name << ": " << c.out << c.err;
  }
}

// The shop with its empty files backed up, then two kinds of run: loads
// (by three forms of name) and a changing report per file.
class Recover : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(reliability::make_shop(dir_), "");
    backup_ = files_of(dir_);
    for (size_t i = 0; i < 3; ++i) {
      const Logged& l = kLogged[i];
      dir_.write(std::string(l.name) + ".csv", l.csv);
      const std::string name = i == 0 ? std::string("shop~") + l.name : i == 1 ? l.name : std::string("data/") + l.name;
      Result r = zdb_shop(dir_, {"load", name, std::string(l.name) + ".csv"});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    loaded_ = dumps(dir_);
    for (const Logged& l : kLogged) {
      const std::string rpt = std::string(l.name) + ".rpt";
      dir_.write(std::string(l.name) + ".zasm", changing_report(l));
      Result a = reliability::run(dir_, built("tools/zasm/zasm"), {"-o", rpt, std::string(l.name) + ".zasm"});
      ASSERT_EQ(a.status, 0) << a.err;
      before_last_ = dumps(dir_);
      Result r = zar(dir_, rpt);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    live_ = dumps(dir_);
    live_files_ = files_of(dir_);
  }

  ScratchDir dir_;
  std::map<std::string, std::string> backup_, live_files_;
  std::map<std::string, std::string> loaded_, before_last_, live_;
};

TEST_F(Recover, ForwardFromTheBackupGivesTheLiveRecords) {
  // Every operation is in the log, of three files, in six runs.
  Result log = zdb_shop(dir_, {"log", "data/journal"});
  ASSERT_EQ(log.status, 0) << log.err;
  for (const char* what : {"op=insert", "op=update", "op=delete", "run-start", "logical=\"codes\""})
    EXPECT_NE(log.out.find(what), std::string::npos) << what;
  EXPECT_NE(live_["items"], loaded_["items"]);
  EXPECT_NE(live_["items"].find("new1,7,added"), std::string::npos) << live_["items"];

  put_files(dir_, backup_);
  Result r = zdb_shop(dir_, {"recover", "data/journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "shop~items: 14 changes made again\n"
            "shop~codes: 14 changes made again\n"
            "shop~notes: 14 changes made again\n");
  EXPECT_EQ(dumps(dir_), live_);
  expect_clean(dir_);
  // The data files are the live files byte for byte.
  for (const char* p : {"items", "codes", "notes"}) EXPECT_EQ(dir_.read(std::string("data/") + p), live_files_[p]) << p;
  for (const std::string& n : ScratchDir::list(dir_.file("data")))
    EXPECT_EQ(n.find("zdb-recover"), std::string::npos) << n << " left behind";
}

TEST_F(Recover, UndoTakesTheLastRunBackOut) {
  const std::string log_before = dir_.read("data/journal");
  Result r = zdb_shop(dir_, {"recover", "--undo", "data/journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "shop~notes: 9 changes taken back\n");
  std::map<std::string, std::string> now = dumps(dir_);
  EXPECT_EQ(now["notes"], before_last_["notes"]);
  EXPECT_EQ(now["items"], live_["items"]);
  EXPECT_EQ(now["codes"], live_["codes"]);
  expect_clean(dir_);
  EXPECT_EQ(dir_.read("data/journal"), log_before) << "recover wrote to the log";
  // Taking it back twice does not match the files: refused.
  const std::map<std::string, std::string> undone = files_of(dir_);
  Result again = zdb_shop(dir_, {"recover", "--undo", "data/journal"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("the file was changed after the run; nothing changed\n"), std::string::npos) << again.err;
  EXPECT_TRUE(files_of(dir_) == undone);
}

TEST_F(Recover, LogsThatDoNotMatchTheFilesAreRefusedAndNothingChanges) {
  const std::string log = dir_.read("data/journal");
  struct Case {
    const char* what;
    std::string log;             // the log to recover from
    std::map<std::string, std::string> files;  // the files it meets
    std::vector<std::string> args;
    std::string err_has;
  };
  std::string cut = log.substr(0, log.size() - 1);
  std::string bad_type = log;
  bad_type[6] = 9;  // the first record's header: type 14 becomes 9
  std::vector<Case> cases = {
      {"a log cut short", cut, backup_, {"recover", "j"}, "length word cut short; nothing changed\n"},
      {"an unknown record type", bad_type, backup_, {"recover", "j"}, "unknown record type 9; nothing changed\n"},
      {"the live files, not the backup", log, live_files_, {"recover", "j"},
       "the file is not the one the log began from; nothing changed\n"},
      {"the last run taken back out of the backup", log, backup_, {"recover", "--undo", "j"},
       "record number beyond the file (it has 0); nothing changed\n"},
  };
  // A backup whose dictionary gives items longer records: every image is
  // of the wrong length.
  dir_.write("wide.schema", "access indexed\nreuse\nfield code char 8\nfield qty long\nfield name char 20\nkey code\nindex qty\n");
  Result made = zdb_shop(dir_, {"create", "wide.schema", "wide"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::map<std::string, std::string> wide = backup_;
  wide["items.d"] = dir_.read("wide.d");
  wide["items.i"] = dir_.read("wide.i");
  wide["items"] = dir_.read("wide");
  cases.push_back({"images of the wrong length", log, wide, {"recover", "j"},
                   "an image of 24 bytes, the file's records hold 32; nothing changed\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_files(dir_, c.files);
    dir_.write("j", c.log);
    Result r = zdb_shop(dir_, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(files_of(dir_) == c.files) << "a file was changed";
    EXPECT_EQ(dir_.read("j"), c.log);
    for (const std::string& n : ScratchDir::list(dir_.file("data")))
      EXPECT_EQ(n.find("zdb-recover"), std::string::npos) << n << " left behind";
  }
}

TEST_F(Recover, AFileHeldByAnotherProcessIsRefused) {
  put_files(dir_, backup_);
  int fd = open(dir_.file("data/codes").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  Result r = zdb_shop(dir_, {"recover", "data/journal"});
  close(fd);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zdb: shop~codes: locked: another process is changing it (--wait waits until it is done)\n"
            "zdb: data/journal: shop~codes is held by another process; nothing changed\n");
  EXPECT_TRUE(files_of(dir_) == backup_);
  // Free again, the same recovery goes through.
  Result ok = zdb_shop(dir_, {"recover", "data/journal"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(dumps(dir_), live_);
}

}  // namespace
