// The set-up of a report's data files and its failures: every problem of
// every file is listed, then the clean-up runs and the status is 1 before
// a statement has run; no temporary file is left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "e2e/data/data_reports.h"
#include "support/zar_run.h"

namespace data_e2e {
namespace {

// A report over two files that prints a line if it ever runs.
std::string two_file_report(const char* cust_fields, const char* cust_flags = "0") {
  return std::string("file _parmf\nfile cust path=\"cust\" flags=") + cust_flags + "\n" + cust_fields +
         "file other path=\"$DATA/other\"\nvar x\n"
         "file _varf\n"
         "main:\n    print @1 value ( str \"ran\" )\n    print @1 nl\n    end @2\n";
}

TEST(DataSetup, EveryFailureOfEveryFileIsListed) {
  struct Case {
    const char* title;
    std::string report;
    bool other_exists;
    std::string err;
  } cases[] = {
      {"missing file", two_file_report("var id\n"), false,
       "zar: can't open `./other' [No such file or directory]\n"
       "zar: unable to open file other.\n"
       "zar: file not open\n"
       "zar: unable to open dictionary for file other.\n"},
      {"fields not in the dictionary", two_file_report("var id\nvar nosuch\nvar city\nvar gone\n"), true,
       "zar: field `nosuch' is not in dictionary of cust.\n"
       "zar: field `gone' is not in dictionary of cust.\n"
       "zar: field `nosuch' is not in dictionary\n"
       "zar: unable to set field list for file cust.\n"},
      {"both", two_file_report("var nosuch\n", "1"), false,
       "zar: field `nosuch' is not in dictionary of cust.\n"
       "zar: field `nosuch' is not in dictionary\n"
       "zar: unable to set field list for file cust.\n"
       "zar: can't open `./other' [No such file or directory]\n"
       "zar: unable to open file other.\n"
       "zar: file not open\n"
       "zar: unable to open dictionary for file other.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ZarSandbox box;
    box.set_env("DATA", ".");
    box.make_data_file("cust", indexed_schema(), kCustomers);
    if (c.other_exists) box.make_data_file("other", "field x real\n");
    box.assemble("r.rpt", c.report);
    RunResult r = box.run({"r.rpt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
    RunResult check = box.run_shell("$ZDB check cust");
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

TEST(DataSetup, TemporaryDirectoryThatTakesNoFile) {
  struct Case {
    const char* title;
    const char* tmpdir;
  } cases[] = {{"missing directory", "/nonexistent/tmp"}, {"a file, not a directory", "plain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ZarSandbox box;
    box.make_data_file("cust", indexed_schema(), kCustomers);
    box.write_text("plain", "not a directory\n");
    box.set_env("TMPDIR", c.tmpdir[0] == '/' ? c.tmpdir : box.path(c.tmpdir));
    box.assemble("r.rpt", two_file_report("var id\n"));
    box.make_data_file("other", "field x real\n");
    box.set_env("DATA", ".");
    RunResult r = box.run({"r.rpt"});
    EXPECT_EQ(r.out, "");
    // One message per data file: neither got its temporary file.
    EXPECT_EQ(r.err, "zar: unable to create temporary file\nzar: unable to create temporary file\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(DataSetup, TemporaryFilesLiveUntilTheEnd) {
  // While the report runs, one temporary file per data file: s, the letter
  // of the FILE entry (A for entry 0), three counter digits and three
  // digits of the process number, mode 0600; none afterwards.
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  std::string report = listing_report();
  report.replace(report.find("file _varf"), 10, "file other path=\"other\"\nvar x\nfile _varf");
  box.assemble("r.rpt", report);
  box.make_data_file("other", "field x real\n");
  RunResult r = box.run_shell(
      "mkfifo fifo\n"
      "$ZAR -t1 -l20 -b20 -s cust r.rpt < fifo > out 2> err &\n"
      "pid=$!\n"
      "exec 3> fifo\n"
      "n=0; while [ \"$(ls \"$TMPDIR\" | wc -l)\" -lt 2 ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
      "ls \"$TMPDIR\" | cut -c1-5\n"
      "ls -l \"$TMPDIR\" | grep -c '^-rw-------'\n"
      "ls \"$TMPDIR\" | awk '{ print length($0) }'\n"
      "exec 3>&-\n"
      "wait $pid; echo \"status $?\"\n");
  EXPECT_EQ(r.out, "sB000\nsC100\n2\n8\n8\nstatus 0\n");
  EXPECT_EQ(box.read_text("err"), "");
  EXPECT_EQ(temp_files(box), std::vector<std::string>{});
}

TEST(DataSetup, FileThatAnotherProcessHoldsLockedIsRefused) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  // The first run changes cust and waits for its selected records on a
  // pipe, holding its lock; the second, which changes cust too, is refused
  // at once.
  box.assemble("r1.rpt", listing_report_changing());
  box.assemble("r2.rpt", two_file_report("var id\n", "1"));
  box.make_data_file("other", "field x real\n");
  box.set_env("DATA", ".");
  RunResult r = box.run_shell(
      "mkfifo fifo\n"
      "$ZAR -t1 -l20 -b20 -s cust r1.rpt < fifo > out1 2> err1 &\n"
      "first=$!\n"
      "exec 3> fifo\n"
      "n=0; while [ -z \"$(ls \"$TMPDIR\")\" ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n"
      "$ZAR r2.rpt > out2 2> err2; echo \"second $?\" > status2\n"
      "printf '^2\\n' >&3; exec 3>&-\n"
      "wait $first; echo \"first $?\" > status1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read_text("status2"), "second 1\n");
  EXPECT_EQ(box.read_text("out2"), "");
  EXPECT_EQ(box.read_text("err2"),
            "zar: lock on file cust failed [Resource temporarily unavailable]\n"
            "zar: unable to lock file cust for modifications");
  EXPECT_EQ(box.read_text("status1"), "first 0\n");
  EXPECT_EQ(box.read_text("out1"), page("  3 Carol     Berlin      30.50 03/10/92\n", 20));
  EXPECT_EQ(box.read_text("err1"), "");
  EXPECT_EQ(temp_files(box), std::vector<std::string>{});
}

TEST(DataSetup, ChainThroughAnotherFilesFieldIsADamagedReport) {
  // cust's chain runs on into other's field: each field has one place in
  // one record layout, so such a report is refused before anything opens.
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.make_data_file("other", "field x real\n");
  box.assemble("r.rpt", R"(
file _parmf
file cust path="cust"
var id link=x
file other path="other"
var x
file _varf
main:
    end @1
)");
  RunResult r = box.run({"r.rpt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zar: r.rpt is not a compiled report\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(temp_files(box), std::vector<std::string>{});
}

TEST(DataSetup, FieldListHoldsAtMost511Fields) {
  struct Case {
    int fields;
    const char* err;
    int status;
  } cases[] = {
      {511, "", 0},
      {512, "zar: unable to set field list for file cust.\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    ZarSandbox box;
    box.make_data_file("cust", "field x integer\n", "x\n7\n");
    std::string report = "file _parmf\nfile cust path=\"cust\"\n";
    for (int i = 0; i < c.fields; ++i) report += "var x\n";
    report += "file _varf\nmain:\n    end @1\n";
    box.assemble("r.rpt", report);
    RunResult r = box.run({"-P0", "r.rpt"});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace data_e2e
