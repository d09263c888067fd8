// run_program: starts a program found on the PATH with the words given,
// without a command interpreter in between, and waits for it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "sys/child_signal.h"
#include "sys/syscmd.h"

extern char** environ;

namespace sys {

int run_program(const char* const* words) {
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
  ChildSignalDefault child_signal;
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, words[0], nullptr, &attr, const_cast<char* const*>(words), environ);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 128 + SIGKILL;  // started but not waited for: not a success
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128 + SIGKILL;
}

}  // namespace sys
