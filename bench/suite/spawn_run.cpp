// spawn_run: posix_spawn with redirections, timed by the steady clock, the peak
// memory from wait4.
#include "spawn_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

// Starts one child process per call with its three standard streams redirected, waits for it, and
// reports exit status, elapsed time and peak memory. step wraps run for callers that only need
// success or failure, adding a message when a program fails.
extern char** environ;

namespace suite {

Run run(std::vector<std::string> args, const std::string& out_path, const std::string& in_path,
        const std::string& dir, const std::string& err_path) {
  std::vector<char*> argv;
  // The pointers aim into args, this call's own copy, so they stay valid until run returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions happen in the order added, so relative redirection paths are resolved before the
  // child changes to dir.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return r;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.max_rss_kb = usage.ru_maxrss;
  return r;
}

bool step(const Step& s, Run* out) {
  if (s.argv.empty()) return true;
  Run r = run(s.argv, s.out, s.in, s.dir);
  // Stored before the status is judged, so a failed run is reported too; an empty step leaves *out
  // untouched.
  if (out) *out = r;
  if (r.status == 0) return true;
  std::fprintf(stderr, "%s failed (status %d)\n", s.argv[0].c_str(), r.status);
  return false;
}

}  // namespace suite
