// Sorted SELECTs end to end: an order an index gives (no work file), the
// work file sorted by the system sort (-c) on one and several keys, both
// orders, numbers, money and texts, equal keys, array keys and their
// warnings, one selected record (no command runs), a sort command that
// fails, a temporary directory whose name needs quoting, and too many keys.
#include <gtest/gtest.h>

#include "e2e/data/data_reports.h"
#include "e2e/select/select_reports.h"

namespace select_e2e {
namespace {

const char kSmith[] = "  1 SMITH      15 12,000.00\n";
const char kJones[] = "  2 JONES       5    999.00\n";
const char kBrown[] = "  3 BROWN      12     50.50\n";
const char kSmythe[] = "  4 SMYTHE     25     -3.00\n";
const char kAdams[] = "  5 ADAMS      12    999.00\n";

class SortE2E : public testing::Test {
 protected:
  void SetUp() override { box.make_data_file("cust", kCustSchema, kCustomers); }
  RunResult run(const std::string& sort, std::vector<std::string> options = {"-c"}, const std::string& condition = "",
                const std::string& tree = "") {
    box.assemble("r.rpt", select_report(condition, tree, sort));
    options.push_back("r.rpt");
    return box.run(paged(options));
  }
  // Runs r.rpt through a copy of zar with a stand-in for the sort command
  // beside it, where zar looks first: script is the stand-in's text, as
  // printf's format.
  RunResult run_with_sort(const std::string& script) const {
    return box.run_shell("mkdir bin && cp \"$ZAR\" bin/zar && printf '" + script +
                         "' > bin/zsort && chmod +x bin/zsort && bin/zar -t1 -l12 -b12 r.rpt");
  }
  ZarSandbox box;
};

TEST_F(SortE2E, OrderOfAnIndexReadsByThatIndexWithoutAWorkFile) {
  RunResult r = run("var name asc", {"-d"});
  EXPECT_EQ(r.out, page(std::string(kAdams) + kBrown + kJones + kSmith + kSmythe));
  EXPECT_EQ(r.status, 0);
  const std::string trace = trace_lines(r.err, {"Match", "Sort", "Reading"});
  EXPECT_EQ(trace.substr(0, trace.find("#2.") + 4), "1\tMatch\tAll records from file: cust\n\t\tReading by index #2.\n");
  EXPECT_EQ(trace.find("Sort"), std::string::npos);
}

TEST_F(SortE2E, DescendingTextGoesThroughTheWorkFile) {
  RunResult r = run("var name desc", {"-c", "-d"});
  EXPECT_EQ(r.out, page(std::string(kSmythe) + kSmith + kJones + kBrown + kAdams));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(trace_lines(r.err, {"Match", "Sort", "Order", "order", "Reading", "Open"}),
            "1\tMatch\tAll records from file: cust\n"
            "\t\tSort output:\n"
            "\t\t\t1  name In Descending order\n"
            "\t\tReading sequentially through entire file.\n"
            "\t\tReading sequentially through entire file.\n"
            "\t\tReading sequentially through entire file.\n"
            "\t\tReading sequentially through entire file.\n"
            "\t\tReading sequentially through entire file.\n"
            "\t\tReading sequentially through entire file.\n"
            "2\tOpen file: cust\n"
            "\t\tReading previously selected file\n"
            "\t\tReading previously selected file\n"
            "\t\tReading previously selected file\n"
            "\t\tReading previously selected file\n"
            "\t\tReading previously selected file\n"
            "\t\tReading previously selected file\n");
  EXPECT_TRUE(data_e2e::temp_files(box).empty());
}

class SortCommands : public SortE2E, public testing::WithParamInterface<bool> {};

// Both sort commands give the same order: the library's utility beside zar
// (the default) and the system sort (-c).
TEST_P(SortCommands, KeysOfEveryKind) {
  struct Case {
    const char* sort;
    std::string out;
  } cases[] = {
      // Money as a number: 12,000.00 after 999.00; equal keys in record order.
      {"var balance asc", std::string(kSmythe) + kBrown + kJones + kAdams + kSmith},
      {"var balance desc var name asc", std::string(kSmith) + kAdams + kJones + kBrown + kSmythe},
      {"var qty desc var custno desc", std::string(kSmythe) + kSmith + kAdams + kBrown + kJones},
      {"var qty asc var name desc", std::string(kJones) + kBrown + kAdams + kSmith + kSmythe},
      // tags[2]: 1 2 3 0 5.
      {"elem tags ( const 2 ) asc", std::string(kSmythe) + kSmith + kJones + kBrown + kAdams},
      {"elem tags ( const 1 const 1 add ) desc", std::string(kAdams) + kBrown + kJones + kSmith + kSmythe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    RunResult r = run(c.sort, GetParam() ? std::vector<std::string>{"-c"} : std::vector<std::string>{});
    EXPECT_EQ(r.out, page(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Choice, SortCommands, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "SystemSort" : "Zsort"; });

TEST_F(SortE2E, EqualKeysKeepRecordOrderWithTheLibrarySort) {
  // Three records with balance 999.00 and names that the record order
  // does not follow; zsort keeps them in record order.
  ZarSandbox many;
  many.make_data_file("cust", kCustSchema,
                      "custno,name,qty,balance\n1,ZED,1,999.00\n2,AMY,2,5.00\n3,MAX,3,999.00\n"
                      "4,BEA,4,999.00\n5,CAL,5,1.00\n");
  many.assemble("r.rpt", select_report("", "", "var balance desc"));
  RunResult r = many.run(paged({"r.rpt"}));
  EXPECT_EQ(r.out, page("  1 ZED         1    999.00\n"
                        "  3 MAX         3    999.00\n"
                        "  4 BEA         4    999.00\n"
                        "  2 AMY         2      5.00\n"
                        "  5 CAL         5      1.00\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SortE2E, WholeArraySortsByItsFirstElementAfterAWarning) {
  RunResult r = run("var tags asc");  // tags[1]: 3 1 2 9 0
  EXPECT_EQ(r.out, page(std::string(kAdams) + kJones + kBrown + kSmith + kSmythe));
  EXPECT_EQ(r.err, "zar: can't sort entire array `tags'\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SortE2E, SubscriptOnAPlainFieldIsDroppedAfterAWarning) {
  RunResult r = run("elem qty ( const 2 ) desc");
  EXPECT_EQ(r.out, page(std::string(kSmythe) + kSmith + kBrown + kAdams + kJones));
  EXPECT_EQ(r.err, "zar: `qty' is not an array\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SortE2E, OneSelectedRecordRunsNoCommand) {
  // -v would show a command line.
  RunResult r = run("var name desc", {"-v"}, "( var qty const 20 gt )",
                    "    .node gt k v\nk:\n    .leaf var qty\nv:\n    .leaf const 20\n");
  EXPECT_EQ(r.out, page(kSmythe));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  RunResult none = run("var name desc", {"-v"}, "( var qty const 90 gt )",
                       "    .node gt k v\nk:\n    .leaf var qty\nv:\n    .leaf const 90\n");
  EXPECT_EQ(none.out, page("No data printed for this report.\n"));
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(data_e2e::temp_files(box).empty());
}

TEST_F(SortE2E, VerboseShowsTheCommandLine) {
  RunResult r = run("var name desc var qty asc", {"-c", "-v"});
  EXPECT_EQ(r.status, 0);
  const std::string head = "sort '-t^' +0r -1 +1n -2 -o ";
  ASSERT_EQ(r.err.substr(0, head.size()), head);
  const std::string names = r.err.substr(head.size());
  const std::string name = names.substr(0, names.find(' '));
  EXPECT_EQ(names, name + " " + name);
  const std::string tmp = box.dir().substr(0, box.dir().rfind('/')) + "/tmp/sB";
  EXPECT_EQ(name.substr(0, tmp.size()), tmp);
}

TEST_F(SortE2E, SortThatFailsEndsTheReport) {
  box.assemble("r.rpt", select_report("", "", "var name desc"));
  // zar looks for the sort command in its own directory first.
  RunResult r = run_with_sort("#!/bin/sh\\nexit 1\\n");
  EXPECT_EQ(r.out, page("Sort on file `cust' failed, report terminated.\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(data_e2e::temp_files(box).empty());
}

TEST_F(SortE2E, WorkFileThatCannotBeReopenedEndsTheRun) {
  box.assemble("r.rpt", select_report("", "", "var name desc"));
  // A sort command that takes the work file away.
  RunResult r = run_with_sort("#!/bin/sh\\nrm -f \"$3\"\\n");
  EXPECT_EQ(r.out, "\nCan't re-open work file for SELECT\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(data_e2e::temp_files(box).empty());
}

TEST_F(SortE2E, WorkFileThatCannotBeMadeEndsTheRun) {
  // The first sort leaves a directory where the work file was; the second
  // SELECT cannot make its work file there.
  std::string report = select_report("", "", "var name desc");
  report.replace(report.find("done:\n    end @6\n"), std::string("done:\n    end @6\n").size(),
                 "done:\n    select @7 all cust next2 0 0 sort\nnext2:\n    end @8\n");
  box.assemble("r.rpt", report);
  RunResult r = run_with_sort("#!/bin/sh\\nrm -f \"$3\" && mkdir \"$3\"\\n");
  EXPECT_EQ(r.out, "\nCan't open work file for SELECT\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

TEST_F(SortE2E, SortThatFailsWhileTheReportEndsEndsItOnce) {
  // The End of Report block sorts; its failure finishes the report, which
  // does not run the block a second time.
  box.assemble("r.rpt", cust_tables() +
                            "main:\n"
                            "    break @1 eor end report\n"
                            "    print @2 value ( str \"end block\" )\n    print nl\n"
                            "    select @3 all cust back 0 0 sort\n"
                            "sort:\n    .sort var name desc\n"
                            "back:\n    return @4\n"
                            "eor:\n"
                            "    print @5 value ( str \"body\" )\n    print nl\n"
                            "    end @6\n");
  RunResult r = run_with_sort("#!/bin/sh\\nexit 1\\n");
  EXPECT_EQ(r.out, page("body\nend block\nSort on file `cust' failed, report terminated.\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(data_e2e::temp_files(box).empty());
}

TEST_F(SortE2E, SortCommandBesideZarIsTheOneRun) {
  box.assemble("r.rpt", select_report("", "", "var name desc"));
  // A stand-in for the sort utility that sorts as the system sort would.
  RunResult r = run_with_sort("#!/bin/sh\\necho \"$@\" > args\\nexec sort -t^ -k1,1r -o \"$3\" \"$4\"\\n");
  EXPECT_EQ(r.out, page(std::string(kSmythe) + kSmith + kJones + kBrown + kAdams));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string args = box.read_text("args");
  const std::string name = args.substr(7, args.find(' ', 7) - 7);
  EXPECT_EQ(args, "-0r -o " + name + " " + name + "\n");
}

// The library's sort is told that the work file is zar's scratch (so it
// may write over it in place); the variable is the work file's name, in the
// command's environment only, and not for the system sort.
TEST_F(SortE2E, TheLibrarysSortIsToldTheWorkFileIsScratch) {
  box.assemble("r.rpt", select_report("", "", "var name desc"));
  const std::string zsort = "#!/bin/sh\\necho \"$3 ${ZSORT_SCRATCH-none}\" >> seen\\n"
                            "exec /usr/bin/sort -t^ -k1,1r -o \"$3\" \"$4\"\\n";
  const std::string sort = "#!/bin/sh\\necho \"sort ${ZSORT_SCRATCH-none}\" >> seen\\nexec /usr/bin/sort \"$@\"\\n";
  RunResult r = box.run_shell("mkdir bin && cp \"$ZAR\" bin/zar && printf '" + zsort + "' > bin/zsort && printf '" +
                              sort + "' > bin/sort && chmod +x bin/zsort bin/sort &&"
                              " bin/zar -t1 -l12 -b12 r.rpt && bin/zar -c -t1 -l12 -b12 r.rpt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, page(std::string(kSmythe) + kSmith + kJones + kBrown + kAdams) +
                       page(std::string(kSmythe) + kSmith + kJones + kBrown + kAdams));
  const std::string seen = box.read_text("seen");
  const std::string first = seen.substr(0, seen.find('\n'));
  const std::string name = first.substr(0, first.find(' '));
  EXPECT_EQ(first, name + " " + name);
  EXPECT_EQ(seen.substr(first.size() + 1), "sort none\n");
}

TEST_F(SortE2E, TemporaryDirectoryWithBlanksQuotesAndDollars) {
  const std::string tmp = box.path("../tmp/a b'c$HOME\"d");
  ASSERT_EQ(box.run_shell("mkdir -p '" + box.path("../tmp/a b'\\''c$HOME\"d") + "'").status, 0);
  box.set_env("TMPDIR", tmp);
  RunResult r = run("var balance desc");
  EXPECT_EQ(r.out, page(std::string(kSmith) + kJones + kAdams + kBrown + kSmythe));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(box.exists("../tmp/a b'c"));  // nothing ran at a cut name
}

TEST_F(SortE2E, MoreThanThirtyOneKeysIsAFailedSort) {
  std::string keys;
  for (int i = 0; i < 32; ++i) keys += "var qty asc ";
  RunResult r = run(keys);
  EXPECT_EQ(r.out, page("Sort on file `cust' failed, report terminated.\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  std::string fits;
  for (int i = 0; i < 31; ++i) fits += "var qty asc ";
  RunResult ok = run(fits + "var custno desc");
  EXPECT_EQ(ok.status, 1);
  RunResult ok31 = run(fits);
  EXPECT_EQ(ok31.out, page(std::string(kJones) + kBrown + kAdams + kSmith + kSmythe));
  EXPECT_EQ(ok31.status, 0);
}

TEST(SortKeyTexts, SeparatorsInsideKeysKeepEveryRecordOnceInItsPlace) {
  ZarSandbox box;
  box.make_data_file("cust", kCustSchema,
                     "custno,name,qty,balance\n"
                     "1,B^A,1,1.00\n"
                     "2,A^Z,2,2.00\n"
                     "3,C,3,3.00\n");
  box.assemble("r.rpt", select_report("", "", "var name desc var qty asc"));
  RunResult r = box.run(paged({"-c", "r.rpt"}));
  EXPECT_EQ(r.out, page("  3 C           3      3.00\n"
                        "  1 B^A         1      1.00\n"
                        "  2 A^Z         2      2.00\n"));
  EXPECT_EQ(r.status, 0);
}

// A key whose value has no type (a variable of no file that was never
// given one) still takes its own field of the work line, so the keys after
// it sort by their own texts.
TEST(SortKeyTexts, AKeyWithoutAValueKeepsTheLaterKeysInTheirFields) {
  for (bool system_sort : {false, true}) {
    SCOPED_TRACE(system_sort ? "system sort" : "zsort");
    ZarSandbox box;
    box.make_data_file("cust", kCustSchema, kCustomers);
    std::string report = select_report("", "", "var w asc var name desc var qty asc");
    report.insert(report.find("main:\n"), "file _varf\nvar w\n");
    box.assemble("r.rpt", report);
    RunResult r = box.run(paged(system_sort ? std::vector<std::string>{"-c", "r.rpt"} : std::vector<std::string>{"r.rpt"}));
    EXPECT_EQ(r.out, page(std::string(kSmythe) + kSmith + kJones + kBrown + kAdams));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
}  // namespace select_e2e

namespace select_e2e {
namespace {

TEST_F(SortE2E, SortCommandTheSystemCannotStartByItselfRunsThroughTheShell) {
  box.assemble("r.rpt", select_report("", "", "var name desc"));
  // A stand-in without a "#!" line: only the command interpreter runs it.
  RunResult r = run_with_sort("echo \"$@\" > args\\nexec sort -t^ -k1,1r -o \"$3\" \"$4\"\\n");
  EXPECT_EQ(r.out, page(std::string(kSmythe) + kSmith + kJones + kBrown + kAdams));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read_text("args").substr(0, 7), "-0r -o ");
}

TEST_F(SortE2E, SortCommandKilledBySignalEndsTheReport) {
  box.assemble("r.rpt", select_report("", "", "var name desc"));
  RunResult r = run_with_sort("#!/bin/sh\\nkill -KILL $$\\n");
  EXPECT_EQ(r.out, page("Sort on file `cust' failed, report terminated.\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(data_e2e::temp_files(box).empty());
}

}  // namespace
}  // namespace select_e2e

namespace select_e2e {
namespace {

// The records that pass a condition go to the work file with their keys
// read from the record just read; keys of a plain field and of an array
// element mixed in one order give the same lines either way.
TEST_P(SortCommands, KeysAfterAConditionAndWithAnElement) {
  struct Case {
    const char* sort;
    std::string out;
  } cases[] = {
      {"var qty desc var name asc", std::string(kSmith) + kAdams + kBrown + kJones},
      {"var balance asc var custno desc", std::string(kBrown) + kAdams + kJones + kSmith},
      {"elem tags ( const 3 ) desc var name asc", std::string(kAdams) + kJones + kSmith + kBrown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    RunResult r = run(c.sort, GetParam() ? std::vector<std::string>{"-c"} : std::vector<std::string>{},
                      "( var balance const 0 gt )");
    EXPECT_EQ(r.out, page(c.out));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
}  // namespace select_e2e
