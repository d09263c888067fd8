// child_process: start_child and wait_child (see child_process.h).
#include "sys/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// Spawns a child with chosen signals reset through spawn attributes, then folds its waitpid status
// into one int; the pid from start_child is good for one successful wait_child, which reaps it.
extern char** environ;

namespace sys {

pid_t start_child(const char* path, char* const* argv, bool search_path) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int failed = search_path ? posix_spawnp(&pid, path, nullptr, &attr, argv, environ)
                                 : posix_spawn(&pid, path, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  // The spawn calls return an error number rather than -1, so only 0 means pid was filled in.
  return failed != 0 ? -1 : pid;
}

int wait_child(pid_t pid, int not_waited) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return not_waited;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return not_waited;
}

}  // namespace sys
