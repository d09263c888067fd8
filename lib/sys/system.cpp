// system: runs a command line through the command interpreter and waits for
// it; returns its exit status, or -1 when it cannot be found or started.
#include <sys/stat.h>

#include <cstdlib>

#include "sys/child_process.h"
#include "sys/child_signal.h"
#include "sys/syscmd.h"
#include "sys/syswrite.h"

namespace sys {
namespace {

constexpr char kNoInterpreter[] = "\r\nCannot find COMMAND.COM\r\n";
constexpr char kDefaultInterpreter[] = "/bin/sh";

// Starts interpreter -c line; the child's process id, or -1.
pid_t start(const char* interpreter, const char* line) {
  char* argv[] = {const_cast<char*>(interpreter), const_cast<char*>("-c"), const_cast<char*>(line), nullptr};
  return start_child(interpreter, argv, false);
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
  return wait_child(pid, -1);
}

}  // namespace sys
