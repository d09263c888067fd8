// locks_test: the whole-file locks of the zdb commands, through the built
// zdb. Another process's lock (taken here, as dlockf takes it, or held by a
// running zdb) refuses a writer at once with one line naming the file and
// the reason, status 1 and no file changed; readers are refused only by a
// writer; --wait waits for the lock instead. Writers accept logical names
// and write the log records of logged files, by whatever name the file was
// given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "shop_base.h"

namespace {

using reliability::built;
using reliability::Result;
using reliability::ScratchDir;

std::string zdb() { return built("tools/zdb/zdb"); }

// Waits until a started zdb has said that it waits for the lock (its first
// line of error output), however slowly a busy machine starts it. False
// when it ended first or did not say so within a minute.
bool says_it_waits(const reliability::Started& s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream err(s.err_file);
    std::string line;
    if (std::getline(err, line) && line.find(": waiting: ") != std::string::npos && !err.eof()) return true;
    siginfo_t info{};
    if (waitid(P_PID, s.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == s.pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A whole-file lock held by this process on its own handle of the file.
class Holder {
 public:
  Holder(const std::string& path, bool write) : fd_(open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC)) {
    struct flock fl {};
    fl.l_type = write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    ok_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~Holder() { release(); }
  bool ok() const { return ok_; }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool ok_ = false;
};

const char* kSchema = "access indexed\nfield code char 8\nfield qty long\nkey code\nindex qty\n";

std::string rows(const std::string& prefix, int n) {
  std::string s = "code,qty\n";
  for (int i = 0; i < n; ++i) s += prefix + std::to_string(i) + "," + std::to_string(i % 97) + "\n";
  return s;
}

void prepare(ScratchDir& dir) {
  dir.write("s.schema", kSchema);
  dir.write("base.csv", rows("b", 50));
  dir.write("more.csv", rows("m", 20));
  ASSERT_EQ(reliability::run(dir, zdb(), {"create", "s.schema", "db"}).status, 0);
  ASSERT_EQ(reliability::run(dir, zdb(), {"load", "db", "base.csv"}).status, 0);
}

std::vector<std::string> bytes(const ScratchDir& dir) {
  return {dir.read("db"), dir.read("db.d"), dir.read("db.i")};
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Locks, AnotherHolderRefusesWritersAtOnceAndReadersOnlyWhenItWrites) {
  ScratchDir dir;
  prepare(dir);
  const std::string changing = "another process is changing it (--wait waits until it is done)\n";
  const std::string reading = "another process is reading it (--wait waits until it is done)\n";
  struct Case {
    bool holder_writes;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {true, {"load", "db", "more.csv"}, 1, "zdb: db: locked: " + changing},
      {true, {"reindex", "db"}, 1, "zdb: db: locked: " + changing},
      {true, {"create", "--replace", "s.schema", "db"}, 1, "zdb: db: locked: " + changing},
      {true, {"dump", "db"}, 1, "zdb: db: locked: " + changing},
      {true, {"check", "db"}, 1, "zdb: db: locked: " + changing},
      {false, {"load", "db", "more.csv"}, 1, "zdb: db: locked: " + reading},
      {false, {"reindex", "db"}, 1, "zdb: db: locked: " + reading},
      {false, {"create", "--replace", "s.schema", "db"}, 1, "zdb: db: locked: " + reading},
      {false, {"dump", "db"}, 0, ""},
      {false, {"check", "db"}, 0, ""},
  };
  const std::vector<std::string> before = bytes(dir);
  for (const Case& c : cases) {
    Holder h(dir.file("db"), c.holder_writes);
    ASSERT_TRUE(h.ok());
    auto t0 = std::chrono::steady_clock::now();
    Result r = reliability::run(dir, zdb(), c.args);
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_TRUE(bytes(dir) == before) << c.args[0] << ": the file was changed";
    EXPECT_LT(took, std::chrono::seconds(5)) << c.args[0] << " did not refuse at once";
    if (c.status == 1) {
      EXPECT_EQ(r.out, "") << c.args[0];
    }
  }
  EXPECT_EQ(std::filesystem::exists(dir.file("db.rebuild.i")), false);
}

TEST(Locks, WaitWaitsUntilTheHolderLetsGo) {
  ScratchDir dir;
  prepare(dir);
  const std::vector<std::string> before = bytes(dir);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"load", "--wait", "db", "more.csv"}, {"dump", "--wait", "db"},
        {"reindex", "db", "--wait"}}) {
    Holder h(dir.file("db"), true);
    ASSERT_TRUE(h.ok());
    reliability::Started s = reliability::start(dir, zdb(), args);
    ASSERT_TRUE(says_it_waits(s)) << args[0] << " did not wait";
    // Still waiting a while later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int st = 0;
    ASSERT_EQ(waitpid(s.pid, &st, WNOHANG), 0) << args[0] << " did not wait";
    if (args[0] == "load") {
      EXPECT_TRUE(bytes(dir) == before) << "changed while waiting";
    }
    h.release();
    Result r = reliability::finish(dir, s);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "zdb: db: waiting: another process is changing it\n") << args[0];
    if (args[0] == "dump") {
      EXPECT_EQ(count_of(r.out, "\n"), 71u);
    }
  }
  Result check = reliability::run(dir, zdb(), {"check", "db"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("70 active"), std::string::npos) << check.out;
}

// A writer waiting for the lock while the holder puts a new file in the
// place of the old one (as compact renames its rewritten file over it)
// writes into the new file, and only once the new file's holder lets go:
// the lock it gets on the old, unlinked file is let go and taken again.
TEST(Locks, AWaitingWriterFollowsAFileRenamedOverTheOneItWaitedFor) {
  ScratchDir dir;
  prepare(dir);
  Holder old_file(dir.file("db"), true);
  ASSERT_TRUE(old_file.ok());
  reliability::Started s = reliability::start(dir, zdb(), {"load", "--wait", "db", "more.csv"});
  ASSERT_TRUE(says_it_waits(s));  // it waits on the old file
  std::filesystem::copy_file(dir.file("db"), dir.file("db.new"));
  Holder new_file(dir.file("db.new"), true);
  ASSERT_TRUE(new_file.ok());
  std::filesystem::rename(dir.file("db.new"), dir.file("db"));
  old_file.release();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int st = 0;
  ASSERT_EQ(waitpid(s.pid, &st, WNOHANG), 0) << "the load went on while the new file was held";
  new_file.release();
  Result r = reliability::finish(dir, s);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "zdb: db: waiting: another process is changing it\n");
  Result check = reliability::run(dir, zdb(), {"check", "db"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("70 active"), std::string::npos) << check.out;
}

TEST(Locks, SignalWhileWaitingEndsTheWaitAndChangesNothing) {
  ScratchDir dir;
  prepare(dir);
  const std::vector<std::string> before = bytes(dir);
  Holder h(dir.file("db"), false);
  ASSERT_TRUE(h.ok());
  reliability::Started s = reliability::start(dir, zdb(), {"load", "--wait", "db", "more.csv"});
  ASSERT_TRUE(says_it_waits(s));
  kill(s.pid, SIGTERM);
  Result r = reliability::finish(dir, s);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zdb: db: waiting: another process is reading it\n"
            "zdb: db: stopped by SIGTERM while waiting for the lock; nothing changed\n");
  EXPECT_TRUE(bytes(dir) == before);
}

// Two real zdb writers: the second is refused while the first loads; a
// reader too. The first load is whole afterwards.
TEST(Locks, ASecondWriterAndAReaderAreRefusedWhileALoadRuns) {
  ScratchDir dir;
  prepare(dir);
  dir.write("big.csv", rows("g", 150000));
  reliability::Started first = reliability::start(dir, zdb(), {"load", "db", "big.csv"});
  // Once the load writes records it holds the lock.
  const auto size0 = std::filesystem::file_size(dir.file("db"));
  while (std::filesystem::file_size(dir.file("db")) == size0) {
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, first.pid, &info, WEXITED | WNOHANG | WNOWAIT), 0);
    ASSERT_EQ(info.si_pid, 0) << "the load ended before it was seen";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Result second = reliability::run(dir, zdb(), {"load", "db", "more.csv"});
  Result reader = reliability::run(dir, zdb(), {"check", "db"});
  Result r = reliability::finish(dir, first);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "zdb: db: locked: another process is changing it (--wait waits until it is done)\n");
  EXPECT_EQ(reader.status, 1);
  EXPECT_EQ(reader.out, "");
  EXPECT_EQ(reader.err, "zdb: db: locked: another process is changing it (--wait waits until it is done)\n");
  Result check = reliability::run(dir, zdb(), {"check", "db"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("150050 active"), std::string::npos) << check.out;
}

// Loads by database~logical, by plain logical name and by path all write
// the log records of a logged file; a file that is not logged writes none.
// A lock on the data file refuses a writer whatever name it uses.
TEST(Locks, WritersTakeLogicalNamesAndLogLoggedFilesByAnyName) {
  ScratchDir dir;
  ASSERT_EQ(reliability::make_shop(dir), "");
  dir.write("a.csv", "code,qty,name\na1,1,first\na2,2,second\n");
  dir.write("b.csv", "code,qty,name\nb1,3,third\n");
  dir.write("c.csv", "code,qty,name\nc1,4,fourth\n");
  dir.write("p.csv", "code,qty\np1,5\n");
  ASSERT_EQ(reliability::zdb_shop(dir, {"load", "shop~items", "a.csv"}).status, 0);
  ASSERT_EQ(reliability::zdb_shop(dir, {"load", "items", "b.csv"}).status, 0);
  ASSERT_EQ(reliability::zdb_shop(dir, {"load", "data/items", "c.csv"}).status, 0);
  ASSERT_EQ(reliability::zdb_shop(dir, {"load", "data/plain", "p.csv"}).status, 0);
  Result log = reliability::zdb_shop(dir, {"log", "data/journal"});
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(count_of(log.out, "file-opened "), 3u) << log.out;
  EXPECT_EQ(count_of(log.out, "logical=\"items\""), 3u) << log.out;
  EXPECT_EQ(count_of(log.out, "after "), 4u) << log.out;
  EXPECT_EQ(count_of(log.out, "file-closed "), 3u) << log.out;
  EXPECT_EQ(count_of(log.out, "run-start "), 3u) << log.out;
  Result dump = reliability::zdb_shop(dir, {"dump", "shop~items"});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(count_of(dump.out, "\n"), 5u) << dump.out;

  Holder h(dir.file("data/items"), true);
  ASSERT_TRUE(h.ok());
  const std::string log_before = dir.read("data/journal");
  for (const char* name : {"shop~items", "items", "data/items"}) {
    Result r = reliability::zdb_shop(dir, {"load", name, "a.csv"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, std::string("zdb: ") + name +
                         ": locked: another process is changing it (--wait waits until it is done)\n");
  }
  EXPECT_EQ(dir.read("data/journal"), log_before) << "a refused writer wrote to the log";
}

}  // namespace
