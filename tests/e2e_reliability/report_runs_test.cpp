// Several reports run one after another in one process, through the entry
// the report fuzzer uses, and one run set up and released by hand: every
// block a run takes comes back. Under the sanitizers the oracle is the heap
// in use by AddressSanitizer's count, which must return to where it stood,
// and LeakSanitizer checks again at the end; the normal build's allocator
// keeps freed blocks in its caches as in use, so there the tests check the
// values and the slots given back.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cleanup.h"
#include "guarded_alloc.h"
#include "interpreter.h"
#include "load_report.h"
#include "output/setup_variables.h"
#include "release_run.h"
#include "runtime.h"
#include "setup_report.h"
#include "support/address_sanitizer.h"
#include "values/value_access.h"
#include "zasm.h"

#ifdef ZAR_ASAN
// AddressSanitizer's count of the bytes in use (its interface header is not
// installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Bytes in use on the heap, or 0 where the count is not exact.
size_t heap_in_use() {
#ifdef ZAR_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

// Variables off their file's chain (the _varf entry starts no chain): the
// assignments and the totals give them slots one at a time.
const char* kOffChain = R"(
file _parmf
var $page type=integer len=2
file _varf link=none
var name type=string
var count type=integer len=2 esize=2
var sum type=real total=count flags=t
main:
    assign @1 name ( str "first" )
    assign @2 name ( str "second, longer" )
    assign @3 count ( const 3 )
    end @4
)";

// Report variables on their chain: texts, an array of texts, a total over
// an array, a control break that keeps copies.
const char* kOnChain = R"(
file _parmf
var $page type=integer len=2
var $line type=integer len=2
file _varf
var name type=string
var list type=string elem=3 flags=a
var nums type=integer elem=2 esize=2 len=4 flags=a
var sums type=real total=nums flags=t
main:
    assign @1 name ( str "one" )
    assignel @2 list ( const 1 ) ( str "alpha" )
    assignel @3 list ( const 2 ) ( str "beta" )
    assignel @4 nums ( const 1 ) ( const 7 )
    assign @5 name ( str "two" )
    end @6
)";

// A fatal error in the middle of the run: the expression stack underflows
// after a text was stored.
const char* kFatal = R"(
file _varf
var name type=string
main:
    assign @1 name ( str "kept" )
    assign @2 name ( )
    end @3
)";

std::vector<uint8_t> assembled(const char* text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(assemble_report(text, &bytes, &error)) << error;
  return bytes;
}

int var_index(const Runtime& rt, const char* name) {
  for (int i = 0; i < rt.image.var_count; ++i)
    if (std::string(rt.image.vars[i].name) == name) return i;
  return -1;
}

// Loads, sets up and runs the report, checks the variables' values, releases
// the run and checks that the slots are gone.
void run_off_chain(const std::vector<uint8_t>& bytes) {
  Runtime rt;
  std::string error;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r.rpt", rt.image, &error)) << error;
  rt.out = stdout;
  setup_report(rt);
  rt.pc = rt.image.main_entry;
  run_main(rt);
  VarSymbol& name = rt.image.vars[var_index(rt, "name")];
  VarSymbol& count = rt.image.vars[var_index(rt, "count")];
  VarSymbol& sum = rt.image.vars[var_index(rt, "sum")];
  ASSERT_NE(name.value, nullptr);
  EXPECT_STREQ(value_as_text(*name.value), "second, longer");
  ASSERT_NE(count.value, nullptr);
  EXPECT_EQ(value_as_real(*count.value), 3.0);
  EXPECT_NE(sum.value, nullptr);
  EXPECT_NE(sum.other_value, nullptr);
  release_run(rt);
  EXPECT_EQ(name.value, nullptr);
  EXPECT_EQ(count.value, nullptr);
  EXPECT_EQ(sum.value, nullptr);
  EXPECT_EQ(sum.other_value, nullptr);
}

TEST(ReportRuns, VariablesOffTheirChainAreGivenBack) {
  std::vector<uint8_t> bytes = assembled(kOffChain);
  run_off_chain(bytes);  // the first run makes what the process keeps (the time zone)
  const size_t before = heap_in_use();
  run_off_chain(bytes);
  EXPECT_EQ(heap_in_use(), before);
}

struct RunEnded {
  int status;
};
[[noreturn]] void end_run(int status) { throw RunEnded{status}; }

// An assignment whose new text cannot be allocated ends the run and leaves
// the variable with its old text, which the release then frees once.
TEST(ReportRuns, FailedTextAllocationLeavesTheOldTextToRelease) {
  std::vector<uint8_t> bytes = assembled(R"(
file _varf
var name type=string
main:
    assign @1 name ( str "first" )
    assign @2 name ( str "second" )
    assign @3 name ( str "third" )
    end @4
)");
  Runtime rt;
  std::string error;
  ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r.rpt", rt.image, &error)) << error;
  rt.out = stdout;
  setup_report(rt);
  rt.pc = rt.image.main_entry;
  set_exit_hook(end_run);
  // The third assignment's text: its slot (the previous one) holds "first".
  guarded_alloc_fail_at(3);
  int status = -1;
  testing::internal::CaptureStderr();
  try {
    run_main(rt);
  } catch (const RunEnded& e) {
    status = e.status;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  guarded_alloc_fail_at(0);
  set_exit_hook(nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "zar: not enough memory for new string value\n");
  const VarSymbol& name = rt.image.vars[var_index(rt, "name")];
  ASSERT_NE(name.value, nullptr);
  ASSERT_NE(name.other_value, nullptr);
  EXPECT_STREQ(value_as_text(*name.value), "second");
  EXPECT_STREQ(value_as_text(*name.other_value), "first");
  release_run(rt);
  EXPECT_EQ(name.value, nullptr);
  EXPECT_EQ(name.other_value, nullptr);
}

TEST(ReportRuns, ManyReportsInOneProcessLeaveTheHeapWhereItWas) {
  const std::vector<std::vector<uint8_t>> reports = {assembled(kOffChain), assembled(kOnChain),
                                                     assembled(kFatal)};
  auto run_all = [&] {
    testing::internal::CaptureStderr();
    for (const auto& r : reports) EXPECT_EQ(LLVMFuzzerTestOneInput(r.data(), r.size()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zar: expression stack underflow\n");
  };
  run_all();  // the first round makes what the process keeps (the null output, the scratch folder)
  const size_t after_first = heap_in_use();
  for (int round = 0; round < 5; ++round) run_all();
  EXPECT_EQ(heap_in_use(), after_first);
}

}  // namespace
