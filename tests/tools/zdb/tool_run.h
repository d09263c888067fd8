// tool_run: runs a built tool of ours in a scratch directory, its error
// output on a pipe or on a pseudo-terminal, for the tests of help, wrong
// use, progress lines and zdb stat.
#pragma once

#include <string>
#include <vector>

namespace toolstest {

struct Ran {
  int status = -1;  // exit status, 128 + signal when killed
  std::string out, err;
};

// A fresh directory under TMPDIR (or /tmp), removed with what it holds.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string dir_;
};

// The built programs.
std::string zdb();
std::string zasm();
std::string zsort();
std::string zrc();
std::string zar();

// Runs program (argv[0] first) in dir with standard input from /dev/null,
// its outputs on pipes; env entries ("NAME=value") are added.
Ran run(const std::string& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// The same, but the error output is a pseudo-terminal of 100 columns in
// raw mode (its bytes as written); err gets everything written there. With
// background, the program runs in a process group of its own, as a job
// sent to the background does.
Ran run_on_terminal(const std::string& dir, const std::vector<std::string>& argv,
                    const std::vector<std::string>& env = {}, bool background = false);

// What a terminal shows after the bytes: "\r" goes back to the line's
// start, "\n" starts a new line, other bytes overwrite. Each line with its
// trailing blanks cut.
std::vector<std::string> screen(const std::string& bytes);

}  // namespace toolstest
