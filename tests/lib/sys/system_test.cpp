// Tests of the command interpreter service: which interpreter runs, how the
// line reaches it, the exit status, the missing-interpreter message, and
// waiting that survives interrupts and ignored child signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "sys/syscmd.h"

namespace {

// Runs command lines through sys::system and single programs through sys::run_program, and checks
// the status that comes back and what the child received. The child's side is seen through files
// in a temporary directory, which read_all returns whole for comparison. COMSPEC chooses the
// interpreter for sys::system, so the fixture removes it before each test and restores it
// afterwards. Signal settings and handle 2 also belong to the whole process, so code that changes
// them puts them back.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/system_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* old = std::getenv("COMSPEC");
    // Kept apart from the value because a COMSPEC set to an empty string differs from one that is
    // not set.
    had_comspec_ = old != nullptr;
    // Copied before unsetenv, which may invalidate the pointer from getenv.
    if (had_comspec_) old_comspec_ = old;
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    if (had_comspec_) setenv("COMSPEC", old_comspec_.c_str(), 1);
    else unsetenv("COMSPEC");
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

  // Runs sys::system with handle 2 going to a file; returns what came there.
  std::string run_capturing_errors(const std::string& line, int* result) {
    std::string path = file("stderr");
    // The child inherits handle 2, so redirecting it here catches messages from this process and
    // from the child alike. The saved duplicate is what brings the real one back.
    int saved = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    *result = sys::system(line.c_str());
    dup2(saved, 2);
    close(saved);
    return read_all(path);
  }

  // An executable script that records its arguments, one a line, in args.
  std::string recording_interpreter() {
    std::string path = file("interp");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run. Its exit status 7 tells it apart from a shell that ran the line itself.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                        << file("args") << "'\nexit 7\n";
    chmod(path.c_str(), 0700);
    return path;
  }

  std::string dir_, old_comspec_;
  bool had_comspec_ = false;
};

TEST_F(SystemTest, WithoutComspecTheShellRunsTheLineAndItsStatusComesBack) {
  // The compound line needs a real shell to parse it. In the last case $$ is the shell itself, and
  // death by a signal is reported as 128 plus its number, 143 for SIGTERM.
  struct Case {
    const char* line;
    int status;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"true && false", 1}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const Case& c : cases) EXPECT_EQ(sys::system(c.line), c.status) << c.line;
}

TEST_F(SystemTest, ComspecNamingAFileIsTheInterpreterRunWithDashC) {
  std::string interp = recording_interpreter();
  setenv("COMSPEC", interp.c_str(), 1);
  EXPECT_EQ(sys::system("sort -o a b"), 7);
  // The script prints its own path, then each argument on a line, so this shows the command line
  // arriving as one argument after -c, not split at its spaces.
  EXPECT_EQ(read_all(file("args")), interp + "\n-c\nsort -o a b\n");
}

TEST_F(SystemTest, ComspecNamingNoFileGivesTheMessageAndStartsNothing) {
  setenv("COMSPEC", file("missing").c_str(), 1);
  int result = 0;
  // The touch would leave a file behind if some shell ran the line after all.
  std::string err = run_capturing_errors("touch '" + file("ran") + "'", &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, "\r\nCannot find COMMAND.COM\r\n");
  EXPECT_NE(access(file("ran").c_str(), F_OK), 0);
  // An empty COMSPEC names no file either.
  setenv("COMSPEC", "", 1);
  err = run_capturing_errors("true", &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, "\r\nCannot find COMMAND.COM\r\n");
}

TEST_F(SystemTest, AnInterpreterThatCannotStartGivesMinusOne) {
  std::string path = file("not_executable");
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  // The file exists but lacks execute permission, so the missing-interpreter message must not
  // appear and only the result tells of the failure.
  chmod(path.c_str(), 0600);
  setenv("COMSPEC", path.c_str(), 1);
  int result = 0;
  std::string err = run_capturing_errors("true", &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, "");
  // With WNOHANG, waitpid gives 0 for a child still running and a process id for one not yet
  // reaped; -1 means there is none.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left behind
}

TEST_F(SystemTest, ALongCommandLineReachesTheInterpreterWhole) {
  std::string text(20000, 'x');
  // A y at every 97th place breaks up the run of x, so that a lost or shifted piece shows in the
  // comparison.
  for (size_t i = 0; i < text.size(); i += 97) text[i] = 'y';
  std::string out = file("long");
  EXPECT_EQ(sys::system(("printf %s " + text + " > '" + out + "'").c_str()), 0);
  EXPECT_EQ(read_all(out), text);
}

TEST_F(SystemTest, TheChildSeesThisProcesssEnvironment) {
  setenv("SYSTEM_TEST_VALUE", "seen here", 1);
  std::string out = file("env");
  EXPECT_EQ(sys::system(("printf %s \"$SYSTEM_TEST_VALUE\" > '" + out + "'").c_str()), 0);
  EXPECT_EQ(read_all(out), "seen here");
  unsetenv("SYSTEM_TEST_VALUE");
}

// Does nothing, but has to exist: an ignored signal would not interrupt the wait, and the default
// action of SIGALRM would end the process.
void on_alarm(int) {}

TEST_F(SystemTest, InterruptedWaitsGoOnUntilTheChildEndsAndLeaveNoZombie) {
  struct sigaction sa {}, old {};
  sa.sa_handler = on_alarm;  // no SA_RESTART: every tick interrupts the wait
  sigemptyset(&sa.sa_mask);
  sigaction(SIGALRM, &sa, &old);
  // A tick every 20000 microseconds gives about 15 interruptions during the 0.3 second sleep.
  itimerval tick{{0, 20000}, {0, 20000}};
  setitimer(ITIMER_REAL, &tick, nullptr);
  int result = sys::system("sleep 0.3; exit 5");
  itimerval off{};
  // The timer stops before the old handler returns, or a late tick could meet the default action
  // and end the test program.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(result, 5);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(SystemTest, AnIgnoredChildSignalDoesNotLoseTheStatus) {
  struct sigaction ign {}, old {};
  // While SIGCHLD is ignored, the system discards the status of children that end, and a plain
  // wait would fail with ECHILD.
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGCHLD, &ign, &old);
  // The shell's own child must be waited for too, so the child starts with
  // the usual SIGCHLD.
  EXPECT_EQ(sys::system("sh -c 'exit 4'; exit $?"), 4);
  struct sigaction after {};
  sigaction(SIGCHLD, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);  // put back as it was
  sigaction(SIGCHLD, &old, nullptr);
}

}  // namespace

namespace {

TEST_F(SystemTest, AProgramRunByItselfGivesItsStatusAndGetsItsWordsWhole) {
  const std::string script = recording_interpreter();
  // The words point into script, which must outlive the call, and the null pointer ends the list.
  const char* words[] = {script.c_str(), "a b", "'$HOME'", "", nullptr};
  EXPECT_EQ(sys::run_program(words), 7);
  // No shell comes between, so the quotes and the dollar sign arrive as written, and the empty
  // word still gives a line of its own.
  EXPECT_EQ(read_all(file("args")), script + "\na b\n'$HOME'\n\n");
  const char* sh_exit[] = {"sh", "-c", "exit 3", nullptr};  // found on the PATH
  EXPECT_EQ(sys::run_program(sh_exit), 3);
  const char* sh_kill[] = {"sh", "-c", "kill -TERM $$", nullptr};
  EXPECT_EQ(sys::run_program(sh_kill), 128 + SIGTERM);
}

TEST_F(SystemTest, AProgramThatCannotStartByItselfGivesMinusOne) {
  // Missing, not executable, and a script the system cannot run without
  // an interpreter: the caller falls back to the command interpreter.
  const std::string plain = file("plain"), no_line = file("no_line");
  std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
  std::ofstream(no_line) << "exit 0\n";
  // Execute permission alone is not enough here: without a #! line the system refuses to run the
  // text. The file plain has that line but no permission, the opposite case.
  chmod(no_line.c_str(), 0700);
  const std::string missing = file("missing");
  // The last name has no slash, so it also covers a failed search of the PATH.
  for (const std::string& name : {missing, plain, no_line, std::string("no-such-program-anywhere")}) {
    const char* words[] = {name.c_str(), nullptr};
    EXPECT_EQ(sys::run_program(words), -1) << name;
  }
}

TEST_F(SystemTest, AProgramRunByItselfIsWaitedForWhenChildSignalsAreIgnored) {
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
  const char* words[] = {"sh", "-c", "exit 5", nullptr};
  EXPECT_EQ(sys::run_program(words), 5);
  struct sigaction now {};
  // A null new action only reads the current setting, which must still be SIG_IGN after the run.
  sigaction(SIGCHLD, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGCHLD, &saved, nullptr);
}

}  // namespace
