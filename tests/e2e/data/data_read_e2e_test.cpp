// Reports that read data files made with zdb: every record of each access
// method, headings and footings on field changes with totals per group, the
// status flags, parameters from the environment and the previously
// selected records of -s from a pipe.
#include <gtest/gtest.h>

#include <string>

#include "e2e/data/data_reports.h"
#include "support/zar_run.h"

namespace data_e2e {
namespace {

const std::vector<std::string> kPage = {"-t1", "-l20", "-b20"};

std::vector<std::string> with_page(std::vector<std::string> args) {
  args.insert(args.begin(), kPage.begin(), kPage.end());
  return args;
}

TEST(DataRead, ListingOfEveryRecordForEachAccessMethod) {
  struct Case {
    const char* method;
    std::string schema;
  } cases[] = {{"sequential", sequential_schema()}, {"hashed", hashed_schema()}, {"indexed", indexed_schema()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ZarSandbox box;
    box.make_data_file("cust", c.schema, kCustomers);
    box.assemble("r.rpt", listing_report());
    // Sequential reading goes in record-number order, the order zdb dump
    // lists the records in.
    RunResult dump = box.run_shell("$ZDB dump cust");
    ASSERT_EQ(dump.status, 0);
    RunResult r = box.run(with_page({"r.rpt"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (std::string(c.method) != "hashed") {
      EXPECT_EQ(r.out, page("  1 Alice     Berlin      10.00 01/15/90\n"
                            "  3 Carol     Berlin      30.50 03/10/92\n"
                            "  2 Bob       Paris       20.25 02/01/91\n"
                            "  5 Eve       Paris    1,234.56 12/31/99\n"
                            "  4 Dave      Rome         5.00 \n"
                            "  6 Frank     Rome        -7.25 07/04/88\n",
                            20));
    } else {
      // The hashed file's slots order the records by their keys' hashes.
      std::string expected;
      const char* lines[] = {"  1 Alice     Berlin      10.00 01/15/90\n", "  3 Carol     Berlin      30.50 03/10/92\n",
                             "  2 Bob       Paris       20.25 02/01/91\n", "  5 Eve       Paris    1,234.56 12/31/99\n",
                             "  4 Dave      Rome         5.00 \n",         "  6 Frank     Rome        -7.25 07/04/88\n"};
      size_t at = dump.out.find('\n') + 1;
      while (at < dump.out.size()) {
        const int id = std::stoi(dump.out.substr(at));
        for (const char* l : lines)
          if (std::stoi(l) == id) expected += l;
        at = dump.out.find('\n', at) + 1;
      }
      EXPECT_EQ(r.out, page(expected, 20));
    }
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
  }
}

TEST(DataRead, HeadingsAndFootingsOnFieldChangesWithTotalsPerGroup) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.assemble("r.rpt", customer_tables() + R"(
main:
    check @2 cust 0 0 h1 start fields var city
    print @3 value ( str "== " )
    print @3 value ( var city )
    print @3 nl
    return @4
h1:
    check @5 cust 0 0 f1 end fields var city
    print @6 value ( str "   total " )
    print @6 value ( var city )
    print @6 value ( str " " )
    print @6 value ( var sum )
    print @6 nl
    return @7
f1:
loop:
    read @10 cust
    test @11 done more ( eof cust )
more:
    print @12 value ( str "   " )
    print @12 value ( var name )
    print @12 nl
    goto @13 loop
done:
    print @14 value ( str "grand total " )
    print @14 value ( var all )
    print @14 nl
    end @15
)");
  RunResult r = box.run(with_page({"r.rpt"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Each footing runs when the next group's first record is read (or the
  // end is met), while the old group's record is still current; the reset
  // total starts again at zero, the running total keeps growing.
  EXPECT_EQ(r.out, page("== Berlin\n"
                        "   Alice\n"
                        "   Carol\n"
                        "   total Berlin 40.50\n"
                        "== Paris\n"
                        "   Bob\n"
                        "   Eve\n"
                        "   total Paris 1,254.81\n"
                        "== Rome\n"
                        "   Dave\n"
                        "   Frank\n"
                        "   total Rome -2.25\n"
                        "grand total 1,293.06\n",
                        20));
}

TEST(DataRead, StatusFlagsAfterReadsAndOpen) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), "id,name\n1,Alice\n2,Bob\n");
  const std::string flags =
      "    print value ( eof cust )\n    print value ( str \" \" )\n"
      "    print value ( full cust )\n    print value ( str \" \" )\n"
      "    print value ( error cust )\n    print value ( str \" \" )\n"
      "    print value ( var name )\n    print nl\n";
  box.assemble("r.rpt", customer_tables() + "main:\n" + flags + "    read cust\n" + flags + "    read cust\n" +
                            flags + "    read cust\n" + flags + "    read cust\n" + flags + "    open cust\n" +
                            flags + "    end\n");
  RunResult r = box.run(with_page({"r.rpt"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The end of the file: Eof and the library's "eof encountered"; a READ
  // after it changes nothing. Open starts again from the first record.
  EXPECT_EQ(r.out, page("no no 0 \n"
                        "no no 0 Alice\n"
                        "no no 0 Bob\n"
                        "yes no 1011 Bob\n"
                        "yes no 1011 Bob\n"
                        "no no 0 Alice\n",
                        20));
}

TEST(DataRead, ParametersComeFromTheEnvironment) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.set_env("CITY", "Paris");
  box.assemble("r.rpt", R"(
file _parmf
var $CITY
var $MISSING
file cust path="cust"
var name
var city
file _varf
main:
    read @1 cust
    test @2 done more ( eof cust )
more:
    test @3 print main ( var city var $CITY eq )
print:
    print @4 value ( var name )
    print @4 value ( str " " )
    print @4 value ( var $MISSING )
    print @4 nl
    goto @5 main
done:
    end @6
)");
  RunResult r = box.run(with_page({"r.rpt"}));
  EXPECT_EQ(r.err, "zar: unknown parameter: $MISSING\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, page("Bob 0\nEve 0\n", 20));
}

TEST(DataRead, PreviouslySelectedRecordsFromAPipe) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), kCustomers);  // records 1 to 6 in the CSV's order
  box.assemble("r.rpt", listing_report());
  // The number after each line's last "^" is the record read; a line
  // without "^" ends the reading, and the lines after it are not read. The
  // last line has no line end and still counts.
  const char* cases[][2] = {
      {"Eve^x^^4\\n^1\\nFrank^  +6\\nno caret here\\n^2\\n",
       "  5 Eve       Paris    1,234.56 12/31/99\n"
       "  1 Alice     Berlin      10.00 01/15/90\n"
       "  6 Frank     Rome        -7.25 07/04/88\n"},
      {"^3\\n^2", "  2 Bob       Paris       20.25 02/01/91\n  3 Carol     Berlin      30.50 03/10/92\n"},
      {"", "No data printed for this report.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    expect_selected_run(box, c[0], c[1]);
  }
}

TEST(DataRead, SelectedRecordNumbersThatNoRecordHasEndTheReading) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), kCustomers);
  box.assemble("r.rpt", customer_tables() + R"(
main:
    read @5 cust
    test @6 done more ( eof cust )
more:
    print @7 value ( var name )
    print @7 nl
    goto @9 main
done:
    print @10 value ( error cust )
    print @10 nl
    end @12
)");
  // 99999999999 is beyond 32 bits: read as no record at all, not as a
  // number cut to 32 bits.
  const char* cases[][2] = {
      {"^2\\n^7\\n^1\\n", "Carol\n1017\n"},
      {"^2\\n^99999999999\\n", "Carol\n1017\n"},
      {"^2\\n^4294967297\\n", "Carol\n1017\n"},
      {"^0\\n", "1017\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    expect_selected_run(box, c[0], c[1]);
  }
}

TEST(DataRead, LongSelectionLinesAreReadWhole) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), kCustomers);
  box.assemble("r.rpt", listing_report());
  // A line far longer than any buffer: its record number is still the one
  // after its last "^", and it is one line, not several.
  std::string text(100000, 'x');
  box.write_text("sel", text + "^^9^3\n" + std::string(600, '^') + "6\n");
  RunResult r = box.run_shell("$ZAR -t1 -l20 -b20 -s cust r.rpt < sel");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, page("  2 Bob       Paris       20.25 02/01/91\n  6 Frank     Rome        -7.25 07/04/88\n", 20));
}

TEST(DataRead, OpenOfAnEmptyFileLoadsNothing) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema());
  box.assemble("r.rpt", customer_tables() + R"(
main:
    check @2 cust 0 0 h1 start fields var city
    print @3 value ( str "heading" )
    print @3 nl
    return @4
h1:
    open @5 cust
    print @6 value ( eof cust )
    print @6 value ( str " " )
    print @6 value ( error cust )
    print @6 value ( str " [" )
    print @6 value ( var name )
    print @6 value ( str "]" )
    print @6 nl
    end @7
)");
  RunResult r = box.run(with_page({"r.rpt"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, page("yes 1011 []\n", 20));
}

TEST(DataRead, TraceOfTheDataStatements) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.assemble("r.rpt", customer_tables("1") + R"(
main:
    open @1 cust
    read @2 cust
    update @3 cust
    delete @4 cust
    insert @5 cust
    end @6
)");
  RunResult r = box.run({"-d", "-P0", "r.rpt"});
  EXPECT_EQ(r.status, 0);
  const size_t code = r.err.find('\f');
  ASSERT_NE(code, std::string::npos);
  EXPECT_EQ(r.err.substr(code + 1),
            "Line\tInstr\tOperand\n"
            "1\tOpen file: cust\n"
            "\t\tReading sequentially through entire file.\n"
            "2\tREAD\tnext record, file: cust\n"
            "\t\tReading sequentially through entire file.\n"
            "3\tUPDATE\tcurrent record, file: cust\n"
            "4\tDELETE\tcurrent record, file: cust\n"
            "5\tINSERT\tcurrent record, file: cust\n"
            "6\tEnd of code\n");
}

TEST(DataRead, SelectionOptionNamingNoFileChangesNothing) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), kCustomers);
  box.assemble("r.rpt", listing_report());
  RunResult all = box.run(with_page({"r.rpt"}));
  RunResult r = box.run_shell("printf '^3\\n' | $ZAR -t1 -l20 -b20 -s other r.rpt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, all.out);
}

}  // namespace
}  // namespace data_e2e
