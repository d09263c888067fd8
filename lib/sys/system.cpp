// system: runs a command line through the command interpreter and waits for
// it; returns its exit status, or -1 when it cannot be found or started.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "sys/child_signal.h"
#include "sys/syscmd.h"
#include "sys/syswrite.h"

extern char** environ;

namespace sys {
namespace {

constexpr char kNoInterpreter[] = "\r\nCannot find COMMAND.COM\r\n";
constexpr char kDefaultInterpreter[] = "/bin/sh";

// Starts interpreter -c line; the child's process id, or -1.
pid_t start(const char* interpreter, const char* line) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  // The child starts with the usual SIGCHLD and SIGPIPE, whatever this
  // process does with them.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(interpreter), const_cast<char*>("-c"), const_cast<char*>(line), nullptr};
  pid_t pid = -1;
  int failed = posix_spawn(&pid, interpreter, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return failed != 0 ? -1 : pid;
}

}  // namespace

int system(const char* line) {
  const char* interpreter = std::getenv("COMSPEC");
  if (interpreter != nullptr) {
    struct stat st;
    if (stat(interpreter, &st) != 0) {
      write_bytes(2, kNoInterpreter, sizeof kNoInterpreter - 1);
      return -1;
    }
  } else {
    interpreter = kDefaultInterpreter;
  }
  ChildSignalDefault child_signal;
  pid_t pid = start(interpreter, line);
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace sys
