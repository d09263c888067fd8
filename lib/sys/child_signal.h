// child_signal: keeps SIGCHLD at its default while a child runs and is
// waited for.
#pragma once

#include <signal.h>

namespace sys {

// While the child runs, SIGCHLD must not be ignored: an ignored SIGCHLD
// makes the system reap the child itself, and its status would be lost.
class ChildSignalDefault {
 public:
  ChildSignalDefault() {
    struct sigaction now {};
    if (sigaction(SIGCHLD, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      changed_ = sigaction(SIGCHLD, &dfl, &saved_) == 0;
    }
  }
  ~ChildSignalDefault() {
    if (changed_) sigaction(SIGCHLD, &saved_, nullptr);
  }
  ChildSignalDefault(const ChildSignalDefault&) = delete;
  ChildSignalDefault& operator=(const ChildSignalDefault&) = delete;

 private:
  struct sigaction saved_ {};
  bool changed_ = false;
};

}  // namespace sys
