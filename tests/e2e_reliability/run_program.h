// run_program: starting the built programs from the reliability tests, in
// a scratch directory of the test's own, with their output captured.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reliability {

// The build directory's path to a built program ("tools/zdb/zdb").
std::string built(const std::string& relative);

// A fresh directory under TMPDIR (or /tmp), removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  std::vector<std::string> names() const;  // the files in it, sorted
  // The files in any directory, sorted ("." and ".." left out).
  static std::vector<std::string> list(const std::string& dir);

 private:
  std::string path_;
};

struct Result {
  int status = -1;   // exit status, or -1 when ended by a signal
  int signal = 0;    // the signal that ended it, 0 when it exited
  std::string out;   // standard output
  std::string err;   // error output
};

// A started program: its process id and the files its output goes to.
struct Started {
  pid_t pid = -1;
  std::string out_file, err_file;
};

// Starts program with args in dir, standard input from /dev/null and the
// outputs to files in dir. env entries ("NAME=value") are added. in_child,
// when given, runs in the new process just before the program is started
// (to set a limit, say).
Started start(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, const std::function<void()>& in_child = {});
// Waits for it to end and collects the result.
Result finish(const ScratchDir& dir, const Started& s);
// True once the started process has ended; it stays waitable for finish.
bool ended(pid_t pid);
// The size of a file, 0 while it does not exist.
uintmax_t size_of(const std::string& path);
// Runs program to its end.
Result run(const ScratchDir& dir, const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}, const std::function<void()>& in_child = {});

}  // namespace reliability
