// tool_run: starting the built tools with pipes or a pseudo-terminal.
#include "tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace toolstest {
namespace {

// The path should be absolute: the child changes its directory before execv, which does not search
// PATH.
std::string built(const char* fallback) { return fallback; }

// The pointers borrow the strings of v, which must outlive them unchanged. The null at the end is
// what execv stops at.
std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> p;
  for (const std::string& s : v) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

// In the child: the directory, the environment, then the program.
[[noreturn]] void exec_in(const std::string& dir, const std::vector<std::string>& argv,
                          const std::vector<std::string>& env) {
  // _exit, not exit: the forked child must not flush the test program's copied buffers or run its
  // exit handlers.
  if (chdir(dir.c_str()) != 0) _exit(126);
  // putenv keeps the pointer itself, so the strings of env must stay alive until execv. Only the
  // child's environment changes.
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args = c_strings(argv);
  execv(args[0], args.data());
  _exit(127);
}

// Reads fds to their ends, all at once.
void drain(std::vector<std::pair<int, std::string*>> fds) {
  // Both outputs are read together: a child blocked on one full pipe would never finish the other.
  while (!fds.empty()) {
    std::vector<pollfd> p;
    for (auto& f : fds) p.push_back({f.first, POLLIN, 0});
    // 30 seconds with no event on any descriptor end the reading, keeping what has come so far.
    // The time starts anew each round, so a long job that keeps writing is not cut off.
    if (poll(p.data(), p.size(), 30000) <= 0) break;
    // Backwards, so that an erase moves only entries already handled and p[i] still belongs to
    // fds[i].
    for (size_t i = p.size(); i-- > 0;) {
      if (p[i].revents == 0) continue;
      char b[4096];
      ssize_t n = read(fds[i].first, b, sizeof b);
      if (n > 0) {
        fds[i].second->append(b, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {  // EIO: the terminal's other side closed
        close(fds[i].first);
        fds.erase(fds.begin() + static_cast<long>(i));
      }
    }
  }
  for (auto& f : fds) close(f.first);
}

int wait_for(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A program killed by signal 11, for example, gives 139.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

Scratch::Scratch() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zartools.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back('\0');
  if (mkdtemp(b.data()) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = b.data();
}

Scratch::~Scratch() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path(name), std::ios::binary) << bytes;
}

std::string Scratch::read(const std::string& name) const {
  // A file that cannot be opened reads as "", the same as an empty one; a test that must tell them
  // apart has to check existence itself.
  std::ifstream in(path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string zdb() { return built(ZDB_EXECUTABLE); }
std::string zasm() { return built(ZASM_EXECUTABLE); }
std::string zsort() { return built(ZSORT_EXECUTABLE); }
std::string zrc() { return built(ZRC_EXECUTABLE); }
std::string zar() { return built(ZAR_EXECUTABLE); }

Ran run(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    exec_in(dir, argv, env);
  }
  // The parent's copies of the write ends must go, or the pipes would never come to their end.
  close(out[1]);
  close(err[1]);
  Ran r;
  // Reading comes before waiting: a child with more output than a pipe holds could not exit until
  // it is read.
  drain({{out[0], &r.out}, {err[0], &r.err}});
  r.status = wait_for(pid);
  return r;
}

Ran run_on_terminal(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    bool background) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  termios raw{};
  // Raw mode stops the terminal from turning "\n" into "\r\n", which would add "\r" bytes the
  // program never wrote.
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, &raw, &size);
  if (pid < 0) throw std::runtime_error("forkpty");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);  // only the error output stays on the terminal
    close(out[0]);
    if (background) {
      // The session leader stays in the foreground and waits; the program
      // runs in a group of its own.
      pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        exec_in(dir, argv, env);
      }
      // The leader stays until the job ends, since its exit would hang up the terminal, and passes
      // the job's status on as its own.
      _exit(job < 0 ? 126 : wait_for(job));
    }
    exec_in(dir, argv, env);
  }
  close(out[1]);
  Ran r;
  drain({{out[0], &r.out}, {terminal, &r.err}});
  r.status = wait_for(pid);
  return r;
}

std::vector<std::string> screen(const std::string& bytes) {
  // There is always a first line, so no bytes at all, or a line drawn and then blanked, both give
  // {""}; text ending in "\n" gives an empty last line.
  std::vector<std::string> lines(1);
  size_t col = 0;
  for (char c : bytes) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      col = 0;
    } else {
      std::string& l = lines.back();
      // col never passes the line's length, so a byte either overwrites or extends by one:
      // "abc\rX" shows "Xbc".
      if (col < l.size()) l[col] = c;
      else l += c;
      ++col;
    }
  }
  for (std::string& l : lines)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  return lines;
}

}  // namespace toolstest
