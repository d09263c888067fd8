// spawn: runs one program with its input and output redirected and says how
// long it took and how much memory it held at most.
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

}  // namespace suite
