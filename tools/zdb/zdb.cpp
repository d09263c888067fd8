// zdb: our database tool. `zdb COMMAND ARGS...` runs one command from the
// table below; each command lives in its own source, its help page in
// help_pages.cpp.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "memory_guard.h"
#include "progress.h"
#include "sys/stdhandles.h"
#include "version.h"

namespace zdb {
namespace {

const Command kCommands[] = {
    {"create", create_command, "[--replace] SCHEMA [PATH]",
     "make a data file with its dictionary (and index file) from a schema"},
    {"describe", describe_command, "N", "print the dictionary of data file N as a schema"},
    {"load", load_command, "[--wait] [--quiet] [--unique] [--format csv|json|table] N FILE",
     "insert the records of a CSV file (header: field names), JSON Lines or a table; - reads standard input"},
    {"dump", dump_command, "[--wait] [--format csv|json|table] N",
     "write the active records of N as CSV, JSON Lines or a table"},
    {"stat", stat_command, "[--wait] [--format table|json] N",
     "count the records of N, its file sizes, and the depth, blocks, entries and fill of each index"},
    {"check", check_command, "[--wait] [--quiet] N", "verify N, its indexes and their agreement; status 1 if damaged"},
    {"reindex", reindex_command, "[--wait] [--quiet] N", "make the index file of N anew from the data file"},
    {"repair", repair_command, "[--wait] N",
     "cut a partial last record, make a missing or mismatched index anew, then check"},
    {"compact", compact_command, "[--wait] N",
     "rewrite N without its deleted records (hashed: into fresh slots); prints old,new record numbers"},
    {"recover", recover_command, "[--wait] [--quiet] [--undo] LOG",
     "make the changes of a transaction log again on a backup (--undo: take back its last run)"},
    {"log", log_command, "FILE", "list the records of a transaction log; status 1 if damaged"},
};

const Command* find_command(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(name, c.name) == 0) return &c;
  return nullptr;
}

// The list of commands, after the usage line.
void list_commands(FILE* out) {
  std::fputs("usage: zdb COMMAND ARGS...\n", out);
  for (const Command& c : kCommands) std::fprintf(out, "  zdb %s %s\n      %s\n", c.name, c.usage, c.summary);
}

// Wrong use of zdb itself: the list on the error output, status 2.
int usage() {
  tools::progress_clear();
  list_commands(stderr);
  std::fputs("(zdb --help tells more, zdb help COMMAND about one command)\n", stderr);
  return 2;
}

// Output that could not be written fails the command, whatever it printed
// (a closed or full standard output is never success).
int flushed(int status) {
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
    complain("write error on standard output");
    return 1;
  }
  return status;
}

int help() {
  list_commands(stdout);
  std::fputs(kGeneralHelp, stdout);
  return flushed(0);
}

// `zdb help COMMAND`: the command's page (help itself has one too).
int help_on(const char* name) {
  if (std::strcmp(name, "help") == 0) {
    std::printf("usage: zdb help [COMMAND]\n\n%s", command_page("help"));
    return flushed(0);
  }
  const Command* c = find_command(name);
  if (c == nullptr) {
    complain(std::string("no command `") + name + "'");
    return usage();
  }
  std::printf("usage: zdb %s %s\n\n%s", c->name, c->usage, command_page(c->name));
  return flushed(0);
}

}  // namespace

void complain(const std::string& text) {
  tools::progress_clear();
  std::fprintf(stderr, "zdb: %s\n", text.c_str());
}

int wrong_use(const char* command, const std::string& why) {
  if (!why.empty()) complain(why);
  const Command* c = find_command(command);
  std::fprintf(stderr, "usage: zdb %s %s\n", command, c != nullptr ? c->usage : "ARGS...");
  return 2;
}

int zdb_main(int argc, char** argv) {
  // Before any file is opened: no data, index or log file may get a
  // standard handle's number.
  if (sys::keep_standard_handles() != 0) return 1;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                    std::strcmp(argv[1], "help") == 0))
    return help();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return tools::print_version("zdb");
  if (argc == 3 && std::strcmp(argv[1], "help") == 0) return help_on(argv[2]);
  if (argc < 2 || argv[1][0] == '-' || std::strcmp(argv[1], "help") == 0) {
    if (argc >= 2) complain(std::string(argv[1][0] == '-' ? "unknown option `" : "wrong use of `") + argv[1] + "'");
    return usage();
  }
  const Command* c = find_command(argv[1]);
  if (c == nullptr) {
    complain(std::string("unknown command `") + argv[1] + "'");
    return usage();
  }
  // Anywhere after the command name: --wait waits for locks instead of
  // refusing, --quiet draws no progress line, --help gives the page.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (i >= 2 && std::strcmp(argv[i], "--wait") == 0) set_lock_wait(true);
    else if (i >= 2 && std::strcmp(argv[i], "--quiet") == 0) tools::set_progress_quiet(true);
    else if (i >= 2 && std::strcmp(argv[i], "--help") == 0) return help_on(c->name);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return flushed(c->run(argc - 1, argv + 1));
}

}  // namespace zdb

int main(int argc, char** argv) { return tools::run_guarded("zdb", zdb::zdb_main, argc, argv); }
