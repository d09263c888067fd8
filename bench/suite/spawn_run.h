// spawn_run: runs one program with its input and output redirected and says how
// long it took and how much memory it held at most. Every benchmark that
// times programs starts them through here.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct Run {
  int status = -1;      // exit status; -1 when it could not start or was killed
  double ms = 0;        // wall-clock time
  long max_rss_kb = 0;  // peak resident memory
};

// Runs argv (found on PATH) in dir ("" for here), standard input from
// in_path, standard output to out_path, standard error to err_path.
Run run(std::vector<std::string> argv, const std::string& out_path = "/dev/null",
        const std::string& in_path = "/dev/null", const std::string& dir = "",
        const std::string& err_path = "/dev/null");

// One program to run, with its redirections.
struct Step {
  std::vector<std::string> argv;  // empty: nothing to do
  std::string out = "/dev/null";
  std::string in = "/dev/null";
  std::string dir;  // where it runs; "" for here
  Step() = default;
  Step(std::vector<std::string> a, std::string o = "/dev/null", std::string i = "/dev/null", std::string d = "")
      : argv(std::move(a)), out(std::move(o)), in(std::move(i)), dir(std::move(d)) {}
};

// Runs s (nothing when it is empty) and keeps its Run in *out when given.
// True when it exited with status 0; else says which program failed on
// standard error.
bool step(const Step& s, Run* out = nullptr);

}  // namespace suite
