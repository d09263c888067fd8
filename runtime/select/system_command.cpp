// system_command: until the platform's command runner is in, the command
// line goes to /bin/sh -c (or the COMSPEC interpreter when it names a
// file), and the child is always waited for.
#include "select/system_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

int run_system_command(const char* line) {
  const char* comspec = std::getenv("COMSPEC");
  const char* shell = comspec != nullptr && access(comspec, X_OK) == 0 ? comspec : "/bin/sh";
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl(shell, shell, "-c", line, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
