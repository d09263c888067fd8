// zar under an address-space limit (ulimit -v): at every limit a run either
// does its whole job or ends with the one line "zar: not enough memory for
// ..." and status 1, leaving no temporary file; never an abort. The
// standard library's containers (the loader's buffer, a selection line
// being read) run out the same way as the runtime's own blocks.
#include <gtest/gtest.h>

#include <string>

#include "e2e/data/data_reports.h"
#include "support/address_sanitizer.h"
#include "support/zar_run.h"

namespace data_e2e {
namespace {

bool is_memory_line(const std::string& err) {
  const std::string start = "zar: not enough memory for ";
  return err.compare(0, start.size(), start) == 0 && err.find('\n') == err.size() - 1;
}

// The dynamic loader could not start the program under the limit (before
// any of its code ran).
bool could_not_start(const RunResult& r) {
  return r.status == 127 && (r.err.find("error while loading shared libraries") != std::string::npos ||
                             r.err.find("cannot allocate TLS data structures") != std::string::npos);
}

// Under a limit below what the program's own image needs, the kernel cannot
// finish starting a static zar and ends it with SIGSEGV before any of its
// code runs. A bare start (the usage line, status 1) under the same limit
// tells that apart from a run that failed on its own.
bool starts_under(ZarSandbox& box, int kb) {
  return box.run_shell("ulimit -v " + std::to_string(kb) + "; exec $ZAR").status == 1;
}

class MemoryLimit : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef ZAR_ASAN
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
  }
};

TEST_F(MemoryLimit, ReportOverABigFileRunsWholeOrEndsWithOneLine) {
  ZarSandbox box;
  std::string csv = "id,name\n";
  for (int i = 0; i < 20000; ++i) csv += std::to_string(i) + ",name " + std::to_string(i) + "\n";
  box.make_data_file("cust", "access indexed\nfield id long\nfield name char 20\nkey id\nindex name\n", csv);
  // Many constants: the loader's buffers are not small either.
  std::string report = "file _parmf\nfile cust path=\"cust\" flags=1\nvar id\nvar name\nfile _varf\n";
  for (int i = 0; i < 30000; ++i) report += "const " + std::to_string(i) + "\n";
  report +=
      "main:\n    read @1 cust\n    test @2 done more ( eof cust )\n"
      "more:\n    print @3 len ( var id ) ( const 6 )\n    print @3 nl\n    goto @4 main\n"
      "done:\n    end @5\n";
  box.assemble("r.rpt", report);
  const RunResult full = box.run({"-P0", "r.rpt"});
  ASSERT_EQ(full.status, 0) << full.err;
  int whole = 0, ran_out = 0;
  // From below what the program needs to start (a static zar starts in
  // less) to more than the run needs.
  for (int mb : {2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 24, 32, 64}) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    RunResult r = box.run_shell("ulimit -v " + std::to_string(mb * 1024) + "; exec $ZAR -P0 r.rpt");
    if (could_not_start(r) || (r.status >= 128 && !starts_under(box, mb * 1024))) continue;
    ASSERT_LT(r.status, 128) << "ended by a signal: " << r.err;
    if (r.status == 0) {
      ++whole;
      EXPECT_EQ(r.out, full.out);
      EXPECT_EQ(r.err, "");
    } else {
      ++ran_out;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(is_memory_line(r.err)) << r.err;
    }
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
    EXPECT_EQ(box.run_shell("$ZDB check cust").status, 0);
  }
  EXPECT_GT(whole, 0);
  EXPECT_GT(ran_out, 0);
}

// Memory can also run out while the clean-up closes the files (the close
// writes out the library's caches): the run still ends with one message,
// every temporary file deleted and both files sound. The limits step
// finely through the range where the run ends near its close.
TEST_F(MemoryLimit, RunningOutWhileFilesCloseStillCleansUp) {
  ZarSandbox box;
  box.make_data_file("cust", indexed_schema(), kCustomers);
  box.make_data_file("other", "access indexed\nfield code long\nfield total money\nkey code\n", "code,total\n1,5\n2,6\n");
  std::string report = customer_tables("1");
  report.replace(report.find("file _varf"), 10,
                 "file other path=\"other\" flags=1\nvar code\nvar total\nfile _varf");
  report +=
      "main:\n    read @1 cust\n    test @2 done more ( eof cust )\n"
      "more:\n    assign @3 balance ( var balance const 1 add )\n    update @3 cust\n    goto @4 main\n"
      "done:\n    read @5 other\n    assign @5 total ( const 9 )\n    update @5 other\n    end @6\n";
  box.assemble("r.rpt", report);
  int whole = 0, ran_out = 0;
  for (int kb = 2 * 1024; kb <= 14 * 1024; kb += 128) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    RunResult r = box.run_shell("ulimit -v " + std::to_string(kb) + "; exec $ZAR -P0 r.rpt");
    if (could_not_start(r) || (r.status >= 128 && !starts_under(box, kb))) continue;
    ASSERT_LT(r.status, 128) << "ended by a signal: " << r.err;
    if (r.status == 0) {
      ++whole;
      EXPECT_EQ(r.err, "");
    } else {
      ++ran_out;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(is_memory_line(r.err)) << r.err;
    }
    EXPECT_EQ(temp_files(box), std::vector<std::string>{});
    EXPECT_EQ(box.run_shell("$ZDB check cust && $ZDB check other").status, 0);
  }
  EXPECT_GT(whole, 0);
  EXPECT_GT(ran_out, 0);
}

TEST_F(MemoryLimit, SelectionLineLongerThanMemoryEndsWithOneLine) {
  ZarSandbox box;
  box.make_data_file("cust", sequential_schema(), kCustomers);
  box.assemble("r.rpt", listing_report());
  RunResult r =
      box.run_shell("ulimit -v 65536; head -c 200000000 /dev/zero | $ZAR -t1 -l20 -b20 -s cust r.rpt");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zar: not enough memory for selected record line\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(temp_files(box), std::vector<std::string>{});
}

}  // namespace
}  // namespace data_e2e
