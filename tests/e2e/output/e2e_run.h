// e2e_run: assembles a report from zasm text, runs the built zar on it in a
// fresh temporary directory with a controlled environment, and returns what
// it wrote to standard output and error and its exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zasm.h"

extern char** environ;

namespace output_e2e {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/zar-output-e2e-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs zar with the options, the assembled report and then the extra
// arguments (a pfile), with COUNTRY set to country when it is given. stdout_path, when given, replaces the captured
// standard output (for example /dev/full). prepare, when given, is called
// with the run's directory (zar's TMPDIR, which reports reach as $TMPDIR)
// before zar starts, to make the data files the report names.
inline RunResult run_zar(const std::string& zasm_text, const std::vector<std::string>& options,
                         const std::vector<std::string>& after = {}, const std::string& stdout_path = "",
                         void (*prepare)(const std::string& dir) = nullptr, const std::string& country = "") {
  RunResult r;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!assemble_report(zasm_text, &bytes, &error)) {
    ADD_FAILURE() << "zasm: " << error;
    return r;
  }
  TempDir dir;
  const std::string report = dir.path() + "/report.rpt";
  {
    std::ofstream f(report, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  if (prepare != nullptr) prepare(dir.path());
  const char* bin = std::getenv("ZAR_BIN_DIR");
  const std::string zar = std::string(bin ? bin : ".") + "/runtime/zar";
  std::vector<std::string> args{zar};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(report);
  for (const std::string& a : after) args.push_back(a.empty() || a[0] == '/' ? a : dir.path() + "/" + a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env{"TMPDIR=" + dir.path(), "TESRA=" + dir.path(), "TZ=UTC", "PATH=/usr/bin:/bin"};
  if (!country.empty()) env.push_back("COUNTRY=" + country);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out_path = stdout_path.empty() ? dir.path() + "/stdout" : stdout_path;
  const std::string err_path = dir.path() + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int pipe_fds[2] = {-1, -1};
  if (stdout_path == "|closed") {
    // Standard output is a pipe whose reading end is already closed.
    if (pipe(pipe_fds) != 0) ADD_FAILURE() << "pipe";
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    ::close(pipe_fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  if (posix_spawn(&pid, zar.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "cannot start " << zar;
    return r;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdout_path.empty()) r.out = read_file(out_path);
  r.err = read_file(err_path);
  for (const std::string& a : after)
    if (!a.empty() && a[0] != '/') r.out += read_file(dir.path() + "/" + a);
  return r;
}

inline std::string lines(int n) { return std::string(static_cast<size_t>(n), '\n'); }

}  // namespace output_e2e
