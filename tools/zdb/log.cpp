// log: `zdb log FILE` lists every record of a transaction log file, one
// line per record (docs/zdb.md gives the form). A damaged log is refused
// with one line saying where and why, and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "log_read.h"

namespace zdb {

int log_command(int argc, char** argv) {
  if (argc != 2) {
    return wrong_use("log");
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    complain(std::string("can't open `") + argv[1] + "' [" + std::strerror(errno) + "]");
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    complain(std::string("can't read `") + argv[1] + "'");
    return 1;
  }
  Log log;
  std::string error;
  if (!parse_log(bytes.data(), bytes.size(), log, error)) {
    complain(std::string(argv[1]) + ": " + error);
    return 1;
  }
  std::string text = print_log(log);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    complain("can't write the listing");
    return 1;
  }
  return 0;
}

}  // namespace zdb
