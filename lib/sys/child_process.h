// child_process: starting a child with the usual signal dispositions and
// waiting for it, shared by the command interpreter and programs run by
// themselves.
#pragma once

#include <sys/types.h>

namespace sys {

// Starts path (looked up on the PATH when search_path) with argv; the
// child's process id, or -1 when it cannot be started. The child starts with
// the default SIGCHLD and SIGPIPE whatever this process does with them.
pid_t start_child(const char* path, char* const* argv, bool search_path);

// Waits for the child, going on after EINTR: its exit status, 128 + the
// signal that ended it, or not_waited when it cannot be waited for.
int wait_child(pid_t pid, int not_waited);

}  // namespace sys
