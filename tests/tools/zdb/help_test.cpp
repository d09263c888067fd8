// help_test: every tool of ours answers --help on the standard output with
// status 0 and --version with the one version; zdb help COMMAND prints the
// command's page; wrong use gives the usage on the error output and status
// 2, while a failure of the work itself keeps status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using toolstest::Ran;
using toolstest::run;
using toolstest::Scratch;

// In each row exactly one of the two beginnings is empty: help goes to the standard output alone,
// complaints to the error output alone.
struct Use {
  // Only a label for the failure messages; it takes no part in the comparison.
  const char* what;
  std::vector<std::string> argv;  // argv[0] a tool
  int status;
  const char* out_starts;  // the standard output begins with it ("" when it must be empty)
  const char* err_starts;  // the error output begins with it ("" when it must be empty)
};

std::vector<Use> uses() {
  // The paths only start the tools. The expected texts spell the short names, so a row passes only
  // if the tool calls itself `zdb' and so on, whatever path it was started by.
  const std::string zdb = toolstest::zdb(), zasm = toolstest::zasm(), zsort = toolstest::zsort(),
                    zrc = toolstest::zrc();
  // Three groups: help asked for (0), a wrong command line (2), a well-formed command whose file
  // does not exist (1). Files named in the status 2 rows do not exist either, so `zdb load
  // --format xml f in' also shows that the bad format is reported ahead of the missing file. In
  // the same way `zdb stat x --help' must give the page, not a complaint about x.
  return {
      {"zdb --help", {zdb, "--help"}, 0, "usage: zdb COMMAND ARGS...\n  zdb create ", ""},
      {"zdb -h", {zdb, "-h"}, 0, "usage: zdb COMMAND ARGS...\n", ""},
      {"zdb help", {zdb, "help"}, 0, "usage: zdb COMMAND ARGS...\n", ""},
      {"zdb help load", {zdb, "help", "load"}, 0,
       "usage: zdb load [--wait] [--quiet] [--unique] [--format csv|json|table] N FILE\n\nInserts records", ""},
      {"zdb help help", {zdb, "help", "help"}, 0, "usage: zdb help [COMMAND]\n\nPrints the page of COMMAND", ""},
      {"zdb load --help", {zdb, "load", "--help"}, 0, "usage: zdb load [--wait]", ""},
      {"zdb stat x --help", {zdb, "stat", "x", "--help"}, 0, "usage: zdb stat [--wait] [--format table|json] N\n", ""},
      {"zasm --help", {zasm, "--help"}, 0, "usage: zasm [-o OUTPUT] INPUT.zasm\n       zasm -d REPORT\n", ""},
      {"zsort --help", {zsort, "--help"}, 0, "usage: zsort ", ""},
      {"zrc --help", {zrc, "--help"}, 0, "usage: zrc [-S] [-o OUTPUT] REPORT.zr\n", ""},

      {"zdb alone", {zdb}, 2, "", "usage: zdb COMMAND ARGS...\n"},
      {"zdb unknown command", {zdb, "frobnicate"}, 2, "", "zdb: unknown command `frobnicate'\nusage: zdb COMMAND"},
      {"zdb unknown option", {zdb, "--frob"}, 2, "", "zdb: unknown option `--frob'\nusage: zdb COMMAND"},
      {"zdb help of no command", {zdb, "help", "frob"}, 2, "", "zdb: no command `frob'\nusage: zdb COMMAND"},
      {"zdb help twice", {zdb, "help", "load", "dump"}, 2, "", "zdb: wrong use of `help'\nusage: zdb COMMAND"},
      {"zdb create alone", {zdb, "create"}, 2, "", "usage: zdb create [--replace] SCHEMA [PATH]\n"},
      {"zdb load one argument", {zdb, "load", "f"}, 2, "", "usage: zdb load [--wait] [--quiet] [--unique]"},
      {"zdb load bad format", {zdb, "load", "--format", "xml", "f", "in"}, 2, "",
       "zdb: unknown load format `xml' (csv, json or table)\nusage: zdb load "},
      {"zdb dump bad format", {zdb, "dump", "--format", "xml", "f"}, 2, "",
       "zdb: unknown dump format `xml' (csv, json or table)\nusage: zdb dump "},
      {"zdb stat bad format", {zdb, "stat", "--format", "csv", "f"}, 2, "",
       "zdb: unknown stat format `csv' (table or json)\nusage: zdb stat "},
      {"zdb stat two files", {zdb, "stat", "a", "b"}, 2, "", "usage: zdb stat [--wait] [--format table|json] N\n"},
      {"zdb check alone", {zdb, "check"}, 2, "", "usage: zdb check [--wait] [--quiet] N\n"},
      {"zdb reindex alone", {zdb, "reindex"}, 2, "", "usage: zdb reindex [--wait] [--quiet] N\n"},
      {"zdb recover alone", {zdb, "recover"}, 2, "", "usage: zdb recover [--wait] [--quiet] [--undo] LOG\n"},
      {"zdb log alone", {zdb, "log"}, 2, "", "usage: zdb log FILE\n"},
      {"zasm alone", {zasm}, 2, "", "zasm: no input to assemble\nusage: zasm [-o OUTPUT] INPUT.zasm\n"},
      {"zasm unknown option", {zasm, "-x", "a.zasm"}, 2, "", "zasm: unknown option `-x'\nusage: zasm"},
      {"zasm -o without name", {zasm, "a.zasm", "-o"}, 2, "", "zasm: -o needs a file name\nusage: zasm"},
      {"zsort unknown option", {zsort, "--bogus"}, 2, "", "zsort: unknown option `--bogus'\nusage: zsort "},
      {"zrc alone", {zrc}, 2, "", "zrc: no report to compile\nusage: zrc "},

      {"zdb check of no file", {zdb, "check", "nofile"}, 1, "", "zdb: "},
      {"zdb stat of no file", {zdb, "stat", "nofile"}, 1, "", "zdb: "},
      {"zasm of no file", {zasm, "none.zasm"}, 1, "", "zasm: cannot read none.zasm\n"},
      {"zsort of no file", {zsort, "none"}, 1, "", "zsort: "},
      {"zrc of no file", {zrc, "none.zr"}, 1, "", "zrc: cannot read none.zr: No such file or directory\n"},
  };
}

TEST(ToolsCommandLine, HelpWrongUseAndFailedWork) {
  // One directory serves all the rows. The test writes nothing into it, which is what makes
  // `nofile', `none.zasm' and the like missing files.
  Scratch dir;
  for (const Use& u : uses()) {
    Ran r = run(dir.dir(), u.argv);
    // The error output is added to the message because a status of 126 or 127 can come from the
    // runner itself, when the directory or the program could not be used.
    EXPECT_EQ(r.status, u.status) << u.what << "\n" << r.err;
    // The empty case needs a branch of its own: rfind("", 0) gives 0 for any string, so the prefix
    // test would pass whatever was printed.
    if (*u.out_starts == '\0') {
      EXPECT_EQ(r.out, "") << u.what;
    }
    else EXPECT_EQ(r.out.rfind(u.out_starts, 0), 0u) << u.what << ":\n" << r.out;
    if (*u.err_starts == '\0') {
      EXPECT_EQ(r.err, "") << u.what;
    }
    else EXPECT_EQ(r.err.rfind(u.err_starts, 0), 0u) << u.what << ":\n" << r.err;
  }
}

TEST(ToolsCommandLine, EveryToolHasTheOneVersion) {
  Scratch dir;
  const std::vector<std::pair<std::string, std::string>> tools = {
      {toolstest::zdb(), "zdb"}, {toolstest::zasm(), "zasm"}, {toolstest::zsort(), "zsort"}, {toolstest::zrc(), "zrc"}};
  for (const auto& [exe, name] : tools) {
    Ran r = run(dir.dir(), {exe, "--version"});
    EXPECT_EQ(r.status, 0) << name;
    // The output is compared whole, so for zasm it must be exactly "zasm (zar tools) 1.0.0\n". A
    // new version number has to be changed here as well as in all four tools.
    EXPECT_EQ(r.out, name + " (zar tools) 1.0.0\n");
    EXPECT_EQ(r.err, "") << name;
  }
}

// zdb --help lists every command; zdb help gives each one's page, and the
// page names the options the command's usage line shows.
TEST(ToolsCommandLine, EveryZdbCommandHasItsPage) {
  Scratch dir;
  Ran all = run(dir.dir(), {toolstest::zdb(), "--help"});
  // The rest of the test cuts its expectations out of this listing, so without it there is nothing
  // to go on with.
  ASSERT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("Exit status: 0 done, 1 the work failed or found damage"), std::string::npos);
  // Kept by hand: a command added to zdb is not tested here until it is named in this list. `help'
  // is left out; its page is checked in the table of uses().
  const char* commands[] = {"create", "describe", "load", "dump", "stat", "check",
                            "reindex", "repair", "compact", "recover", "log"};
  for (const char* c : commands) {
    // The two blanks in front match an entry of the listing and not the "usage: zdb" line, which
    // has one; the blank behind makes the name match as a whole word.
    std::string listed = std::string("  zdb ") + c + " ";
    size_t at = all.out.find(listed);
    // This must stop the test: with npos, the sums below would wrap around and cut out unrelated
    // text.
    ASSERT_NE(at, std::string::npos) << c << " is not listed";
    // 6 is the length of "  zdb ". For an entry "  zdb log FILE" at 0 the newline is at 14, so 14
    // - 0 - 6 = 8 characters are taken: "log FILE".
    std::string usage = all.out.substr(at + 6, all.out.find('\n', at) - at - 6);
    Ran page = run(dir.dir(), {toolstest::zdb(), "help", c});
    EXPECT_EQ(page.status, 0) << c;
    EXPECT_EQ(page.err, "") << c;
    // The page must open with the very text of the listing and then an empty line, so a usage line
    // changed in one place only fails here.
    EXPECT_EQ(page.out.rfind("usage: zdb " + usage + "\n\n", 0), 0u) << c << ":\n" << page.out;
    // "usage: zdb " and the two newlines take 13 bytes beyond the usage text, so passing needs at
    // least 48 bytes of description after them.
    EXPECT_GT(page.out.size(), usage.size() + 60) << c << " has no page";
    for (const char* option : {"--format", "--unique", "--replace", "--undo", "--quiet"}) {
      if (usage.find(option) != std::string::npos) {
        // The usage line at the top of the page already holds the option, but after a bracket, as
        // in "[--quiet]". The two blanks ask for an entry of its own further down.
        EXPECT_NE(page.out.find(std::string("  ") + option), std::string::npos) << c << " " << option;
      }
    }
  }
}

// Help on a standard output that cannot be written is a failure.
TEST(ToolsCommandLine, HelpOnAFullOutputFails) {
  Scratch dir;
  for (const std::string& exe : {toolstest::zdb(), toolstest::zasm(), toolstest::zrc(), toolstest::zsort()}) {
    // run() always puts the outputs on pipes, so a shell makes the redirection. Opening /dev/full
    // succeeds and writing to it fails, hence it is the tool that meets the error, not the shell.
    // The single quotes keep a path with blanks in one piece.
    Ran r = run(dir.dir(), {"/bin/sh", "-c", "'" + exe + "' --help >/dev/full"});
    EXPECT_EQ(r.status, 1) << exe;
    // Only the standard output was redirected, so the message still arrives through the pipe.
    EXPECT_NE(r.err.find("write error"), std::string::npos) << exe << ": " << r.err;
  }
}

}  // namespace
