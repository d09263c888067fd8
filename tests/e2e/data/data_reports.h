// data_reports: the customer files and reports the data e2e tests share:
// the same six customers in a sequential, a hashed and an indexed file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/customer_file.h"
#include "support/zar_run.h"

namespace data_e2e {

inline std::string sequential_schema() { return customer_schema("", "field since date\n", ""); }
inline std::string hashed_schema() { return customer_schema("access hashed\nrecords 31\n", "field since date\n", "key id\n"); }
inline std::string indexed_schema() { return customer_schema("access indexed\n", "field since date\n", "key id\nindex city\n"); }

// In city order, so that a sequential read meets the cities in groups.
inline const char kCustomers[] =
    "id,name,city,balance,since\n"
    "1,Alice,Berlin,10.00,01/15/90\n"
    "3,Carol,Berlin,30.50,03/10/92\n"
    "2,Bob,Paris,20.25,02/01/91\n"
    "5,Eve,Paris,1234.56,12/31/99\n"
    "4,Dave,Rome,5.00,\n"
    "6,Frank,Rome,-7.25,07/04/88\n";

// The report's tables for the customer file (types and sizes come from the
// dictionary), without their code.
inline std::string customer_tables(const char* file_flags = "0") {
  return std::string("file _parmf\n") + "file cust path=\"cust\" flags=" + file_flags +
         "\n"
         "var id\nvar name\nvar city\nvar balance flags=b\nvar since\n"
         "file _varf\n"
         "var sum type=money flags=t total=balance\n"
         "var all type=money flags=r total=balance\n";
}

// One line per customer of the current record: id, name, city, balance, since.
inline const char kPrintCustomer[] =
    "    print len ( var id ) ( const 3 )\n"
    "    print value ( str \" \" )\n"
    "    print len ( var name ) ( const 10 )\n"
    "    print len ( var city ) ( const 8 )\n"
    "    print len ( var balance ) ( const 9 )\n"
    "    print value ( str \" \" )\n"
    "    print value ( var since )\n"
    "    print nl\n";

// Reads the file to its end and prints every record.
inline std::string listing_report() {
  return customer_tables() +
         "main:\n"
         "    read @5 cust\n"
         "    test @6 done more ( eof cust )\n"
         "more:\n" +
         kPrintCustomer +
         "    goto @9 main\n"
         "done:\n"
         "    end @12\n";
}

// The listing, over a file that the report changes (opened for update and
// locked while it runs).
inline std::string listing_report_changing() {
  std::string r = listing_report();
  r.replace(r.find("flags=0"), 7, "flags=1");
  return r;
}

// Page options that make a page of exactly n lines with the body from its
// first line on, and that page for a body text.
inline std::string page(const std::string& body, int lines) {
  int n = 0;
  for (char c : body) n += c == '\n';
  return body + std::string(static_cast<size_t>(lines - n), '\n');
}

// The names in the runs' temporary directory (TMPDIR): empty after every
// run, whatever its end.
inline std::vector<std::string> temp_files(const ZarSandbox& box) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(box.path("../tmp"), ignored))
    names.push_back(e.path().filename().string());
  return names;
}

// Runs r.rpt in box with the record numbers of cust to read (-s) on the
// standard input, given as printf's format, and checks the whole run: no
// error output, status 0, a page of 20 lines with this body, and no
// temporary file left.
inline void expect_selected_run(const ZarSandbox& box, const std::string& input, const std::string& body) {
  RunResult r = box.run_shell("printf '" + input + "' | $ZAR -t1 -l20 -b20 -s cust r.rpt");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, page(body, 20));
  EXPECT_EQ(temp_files(box), std::vector<std::string>{});
}

}  // namespace data_e2e
