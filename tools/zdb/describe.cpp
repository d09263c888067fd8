// describe: `zdb describe N` prints the dictionary of data file N in the
// schema text form that `zdb create` reads.
#include <cstdio>
#include <string>

#include "commands.h"
#include "dt/dt.h"
#include "err/derror.h"
#include "schema.h"

namespace zdb {

int describe_command(int argc, char** argv) {
  if (argc != 2) {
    return wrong_use("describe");
  }
  Dictionary* dict = dt_open(argv[1], "r");
  if (dict == nullptr) {
    complain(derrmsg());
    return 1;
  }
  std::string text = print_schema(*dict, argv[1]);
  dtclose(dict);
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    complain("write error on standard output");
    return 1;
  }
  return 0;
}

}  // namespace zdb
