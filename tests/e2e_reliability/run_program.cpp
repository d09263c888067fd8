// run_program: fork and exec of the built programs, outputs to files.
#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace reliability {

// Runs a built program in a child process inside a scratch directory, with its outputs caught in
// files. start forks and returns at once; finish must follow once for each start, since it reaps
// the child, reads both files and deletes them. run joins the two for callers with nothing to do
// in between, while ended and size_of let a test watch a program that is still going.
std::string built(const std::string& relative) {
  const char* b = std::getenv("ZAR_BIN_DIR");
  return std::string(b ? b : ".") + "/" + relative;
}

ScratchDir::ScratchDir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zarrel.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy with its own closing
  // zero.
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back(0);
  if (mkdtemp(b.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = b.data();
}

// Everything under the directory goes, however deep: a test may leave a tree
// of library directories behind it.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(file(name), std::ios::binary) << bytes;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ScratchDir::names() const { return list(path_); }

std::vector<std::string> ScratchDir::list(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Started start(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const std::function<void()>& in_child) {
  // Numbers the output files across the whole test process: .out0 and .err0, then .out1 and .err1.
  // Programs running side by side in one directory so keep their outputs apart. Only the second
  // use increments, which gives a pair the same number.
  static int serial = 0;
  Started s;
  s.out_file = dir.file(".out" + std::to_string(serial));
  s.err_file = dir.file(".err" + std::to_string(serial++));
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  s.pid = fork();
  if (s.pid == 0) {
    // The directory changes before execv, so a relative program path is looked up from dir, not
    // from where the test was started.
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(s.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(s.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the pointer instead of copying; the strings live in the child's copy of env
    // until execv takes them over.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (in_child) in_child();
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and unflushed buffers inherited
    // from the test process, and finish reports status 127.
    _exit(127);
  }
  return s;
}

Result finish(const ScratchDir& dir, const Started& s) {
  Result r;
  int st = 0;
  waitpid(s.pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = slurp(s.out_file);
  r.err = slurp(s.err_file);
  unlink(s.out_file.c_str());
  unlink(s.err_file.c_str());
  return r;
}

bool ended(pid_t pid) {
  siginfo_t info{};
  // With WNOHANG, waitid also returns 0 while the child is still running; si_pid then stays 0,
  // hence the comparison with pid.
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

uintmax_t size_of(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

Result run(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env, const std::function<void()>& in_child) {
  return finish(dir, start(dir, program, args, env, in_child));
}

}  // namespace reliability
