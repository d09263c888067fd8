// SIGINT to a report that changes every record of a file: the run stops
// with status 1 at a record boundary, the temporary directory is empty, the
// file passes `zdb check`, and every record is either changed or as before.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/zar_run.h"

namespace {

constexpr int kRecords = 40000;

const char kSchema[] =
    "file customers\naccess indexed\n"
    "field custno long\nfield name char 12\nfield balance money\n"
    "key custno\nindex balance custno\n";

std::string customers_csv(int add) {
  std::string csv = "custno,name,balance\n";
  for (int i = 1; i <= kRecords; ++i)
    csv += std::to_string(i) + ",name " + std::to_string(i) + "," + std::to_string(i % 500 + add) + ".00\n";
  return csv;
}

// Every customer's balance grows by one, and a line says so.
const char kReport[] = R"(file _parmf
file customers path="customers" flags=1
var custno
var name
var balance
file _varf
main:
    open @1 customers
next:
    test @2 done more (eof customers)
more:
    assign @3 balance (var balance const 1 add)
    update @4 customers
    print @5 len (var custno) (const 8)
    print @6 value (str " now ")
    print @7 value (var balance)
    print @8 nl
    read @9 customers
    goto @10 next
done:
    end @11
)";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

off_t size_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

TEST(InterruptUpdate, StopsAtARecordBoundaryAndLeavesTheFileSound) {
  ZarSandbox box;
  box.set_env("TMPDIR", box.path("tmp"));
  mkdir(box.path("tmp").c_str(), 0700);
  box.make_data_file("customers", kSchema, customers_csv(0));
  box.assemble("r.rpt", kReport);
  const std::vector<std::string> before = lines_of(box.run_shell("$ZDB dump customers").out);
  const std::vector<std::string> changed = lines_of([&] {
    ZarSandbox other;  // the same file with every balance one higher, as dump shows it
    other.make_data_file("customers", kSchema, customers_csv(1));
    return other.run_shell("$ZDB dump customers").out;
  }());
  ASSERT_EQ(before.size(), static_cast<size_t>(kRecords) + 1);
  ASSERT_EQ(changed.size(), before.size());

  int pid = box.start({"-l0", "-t0", "-b-1", "r.rpt", "out.txt"});
  // Wait until the report is well under way (its first lines are written).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (size_of(box.path("out.txt")) < 4096 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(kill(pid, SIGINT), 0);
  RunResult r;
  ASSERT_TRUE(box.wait(pid, 20000, &r));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.run_shell("ls -A tmp").out, "") << "temporary files left";

  RunResult check = box.run_shell("$ZDB check customers");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const std::vector<std::string> after = lines_of(box.run_shell("$ZDB dump customers").out);
  ASSERT_EQ(after.size(), before.size());
  int updated = 0;
  for (size_t i = 1; i < after.size(); ++i) {
    if (after[i] == changed[i]) ++updated;
    else EXPECT_EQ(after[i], before[i]) << "record " << i << " is neither changed nor as before";
  }
  EXPECT_GT(updated, 0) << "the interrupt came before any change";
  EXPECT_LT(updated, kRecords) << "the report ended before the interrupt came";
  // What the report printed names only records that were changed.
  const std::vector<std::string> printed = lines_of(box.read_text("out.txt"));
  EXPECT_LE(printed.size(), static_cast<size_t>(updated));
}

}  // namespace
