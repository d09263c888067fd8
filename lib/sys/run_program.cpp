// run_program: starts a program found on the PATH with the words given,
// without a command interpreter in between, and waits for it.
#include <signal.h>

#include "sys/child_process.h"
#include "sys/child_signal.h"
#include "sys/syscmd.h"

namespace sys {

int run_program(const char* const* words) {
  ChildSignalDefault child_signal;
  const pid_t pid = start_child(words[0], const_cast<char* const*>(words), true);
  if (pid < 0) return -1;
  return wait_child(pid, 128 + SIGKILL);  // started but not waited for: not a success
}

}  // namespace sys
