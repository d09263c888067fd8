// peak_rss: runs a program and writes its peak resident memory in kilobytes
// on standard error, then exits with its status. The benchmark starts it to
// measure zar: a program spawned straight from a large process is counted
// with that process's memory until it execs, this small one adds only its
// own (about a megabyte).
//   peak_rss PROGRAM ARGS...
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: peak_rss PROGRAM ARGS...\n", stderr);
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) return 126;
  std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
