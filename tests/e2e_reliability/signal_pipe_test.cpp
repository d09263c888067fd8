// signal_pipe_test: zar ended from outside. A report that prints for ever
// writes into a pipe whose reader goes away after the first line (as in
// `zar r | head -1`), or is interrupted with SIGINT (Ctrl-Break). Either way
// zar ends promptly with status 1 and a message, and removes the temporary
// file it made for its data file while it ran.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

using reliability::built;
using reliability::ScratchDir;

// Prints numbered lines for ever, page after page. It names a data file,
// so zar holds a temporary file for it while the report runs.
const char* kEndless = R"(file _parmf
file other path="other"
var x
file _varf
main:
loop:
    print value (str "line")
    print nl
    goto loop
)";

// Assembles kEndless into dir/r.rpt and makes its data file; the temporary
// directory is dir/tmp.
void prepare(ScratchDir& dir) {
  dir.write("r.zasm", kEndless);
  reliability::Result a = reliability::run(dir, built("tools/zasm/zasm"), {"-o", "r.rpt", "r.zasm"});
  ASSERT_EQ(a.status, 0) << a.err;
  dir.write("other.schema", "file other\nfield x real\n");
  a = reliability::run(dir, built("tools/zdb/zdb"), {"create", "other.schema"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0700), 0);
}

// The files in dir/tmp once zar has made its temporary file (waiting up to
// ms milliseconds for it).
std::vector<std::string> temporary_files(const ScratchDir& dir, int ms) {
  std::vector<std::string> names = ScratchDir::list(dir.file("tmp"));
  for (int waited = 0; names.empty() && waited < ms; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    names = ScratchDir::list(dir.file("tmp"));
  }
  return names;
}

struct Ended {
  bool ended = false;
  int status = -1;
  int signal = 0;
};

// Waits up to ms milliseconds for pid; kills it when it does not end.
Ended wait_for(pid_t pid, int ms) {
  Ended e;
  for (int waited = 0; waited <= ms; waited += 10) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      e.ended = true;
      if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
      if (WIFSIGNALED(st)) e.signal = WTERMSIG(st);
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return e;
}

// Starts zar on r.rpt in dir with TMPDIR=dir/tmp, its standard output to
// out_fd and its error output to dir/err.
pid_t start_zar(const ScratchDir& dir, int out_fd, int close_in_child = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    if (close_in_child >= 0) close(close_in_child);
    int err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out_fd, 1);
    dup2(err, 2);
    // SIGINT and SIGPIPE as a shell leaves them for a foreground command.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    std::string tmp = "TMPDIR=" + dir.file("tmp");
    char* envp[] = {tmp.data(), const_cast<char*>("COUNTRY=01"), const_cast<char*>("TZ=UTC"), nullptr};
    std::string zar = built("runtime/zar");
    char* argv[] = {zar.data(), const_cast<char*>("r.rpt"), nullptr};
    execve(zar.c_str(), argv, envp);
    _exit(127);
  }
  return pid;
}

TEST(SignalsAndPipes, ClosedPipeEndsTheRunWithAMessageAndLeavesNoFile) {
  ScratchDir dir;
  prepare(dir);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t pid = start_zar(dir, p[1], p[0]);
  close(p[1]);
  // Read the first line, like head -1, then go away.
  std::string first;
  char c;
  while (first.size() < 4096 && read(p[0], &c, 1) == 1 && c != '\n') first += c;
  // The run is under way: its data file's temporary file exists.
  EXPECT_EQ(temporary_files(dir, 5000).size(), 1u);
  close(p[0]);
  Ended e = wait_for(pid, 10000);
  ASSERT_TRUE(e.ended) << "zar went on writing into a closed pipe";
  EXPECT_EQ(e.signal, 0) << "ended by signal " << e.signal;
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(first, "");  // the page starts with blank lines
  EXPECT_EQ(dir.read("err"), "zar: can't write the report output: Broken pipe\n");
  EXPECT_EQ(ScratchDir::list(dir.file("tmp")), std::vector<std::string>{});
}

TEST(SignalsAndPipes, InterruptEndsTheRunAndLeavesNoFile) {
  ScratchDir dir;
  prepare(dir);
  int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  pid_t pid = start_zar(dir, out);
  close(out);
  // Let it run and print, then interrupt it: once its first page is in the
  // file, however slowly a busy machine runs it. (Only the size is looked
  // at: the file grows faster than it could be read.)
  EXPECT_EQ(temporary_files(dir, 5000).size(), 1u);
  std::error_code ec;
  for (int waited = 0; waited < 60000; waited += 10) {
    const uintmax_t size = std::filesystem::file_size(dir.file("out"), ec);
    if (!ec && size >= 4096) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  Ended e = wait_for(pid, 10000);
  ASSERT_TRUE(e.ended) << "zar did not stop on SIGINT";
  EXPECT_EQ(e.signal, 0) << "ended by signal " << e.signal;
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(dir.read("out").find("line\n"), std::string::npos);  // it did run
  EXPECT_EQ(ScratchDir::list(dir.file("tmp")), std::vector<std::string>{});
}

}  // namespace
