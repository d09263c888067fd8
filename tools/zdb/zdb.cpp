// zdb: our database tool. `zdb COMMAND ARGS...` runs one command from the
// table below; each command lives in its own source.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "memory_guard.h"
#include "sys/stdhandles.h"

namespace zdb {
namespace {

const Command kCommands[] = {
    {"create", create_command, "[--replace] SCHEMA [PATH]",
     "make a data file with its dictionary (and index file) from a schema"},
    {"describe", describe_command, "N", "print the dictionary of data file N as a schema"},
    {"load", load_command, "[--wait] [--unique] [--format csv|json|table] N FILE",
     "insert the records of a CSV file (header: field names), JSON Lines or a table; - reads standard input"},
    {"dump", dump_command, "[--wait] [--format csv|json|table] N",
     "write the active records of N as CSV, JSON Lines or a table"},
    {"check", check_command, "[--wait] N", "verify N, its indexes and their agreement; status 1 if damaged"},
    {"reindex", reindex_command, "[--wait] N", "make the index file of N anew from the data file"},
    {"repair", repair_command, "[--wait] N",
     "cut a partial last record, make a missing or mismatched index anew, then check"},
    {"compact", compact_command, "[--wait] N",
     "rewrite N without its deleted records (hashed: into fresh slots); prints old,new record numbers"},
    {"recover", recover_command, "[--wait] [--undo] LOG",
     "make the changes of a transaction log again on a backup (--undo: take back its last run)"},
    {"log", log_command, "FILE", "list the records of a transaction log; status 1 if damaged"},
};

void usage() {
  std::fputs("usage: zdb COMMAND ARGS...\n", stderr);
  for (const Command& c : kCommands) std::fprintf(stderr, "  zdb %s %s\n      %s\n", c.name, c.usage, c.summary);
}

}  // namespace

void complain(const std::string& text) { std::fprintf(stderr, "zdb: %s\n", text.c_str()); }

int zdb_main(int argc, char** argv) {
  // Before any file is opened: no data, index or log file may get a
  // standard handle's number.
  if (sys::keep_standard_handles() != 0) return 1;
  // --wait, anywhere after the command name: wait for locks instead of
  // refusing.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (i >= 2 && std::strcmp(argv[i], "--wait") == 0) zdb::set_lock_wait(true);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  if (argc >= 2) {
    for (const zdb::Command& c : zdb::kCommands)
      if (std::strcmp(argv[1], c.name) == 0) {
        int status = c.run(argc - 1, argv + 1);
        // Output that could not be written fails the command, whatever it
        // printed (a closed or full standard output is never success).
        if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
          zdb::complain("write error on standard output");
          status = 1;
        }
        return status;
      }
    zdb::complain(std::string("unknown command `") + argv[1] + "'");
  }
  zdb::usage();
  return 1;
}

}  // namespace zdb

int main(int argc, char** argv) { return tools::run_guarded("zdb", zdb::zdb_main, argc, argv); }
