// Variables whose flags claim an element store they cannot have: a special
// variable and a total of one sum marked as arrays in the compiled report.
// Each holds one value, read as a plain variable; a subscript on it is the
// "not an array" warning, never a read through its number.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace output_e2e {
namespace {

TEST(OutputFlags, ArrayFlagOnASpecialVariableOrASingleTotalIsIgnored) {
  const std::string report =
      "file _parmf\nvar $page type=integer len=2 flags=a\n"
      "file _varf\nvar n type=integer flags=b\nvar tn type=real total=n flags=ar\n"
      "main:\n"
      "    assign n (const 2)\n"
      "    assign n (const 3)\n"
      "    print value (var $page)\n    print nl\n"
      "    print value (elem $page (const 1))\n    print nl\n"
      "    print value (var tn)\n    print nl\n"
      "    print value (elem tn (const 1))\n    print nl\n"
      "    end\n";
  RunResult r = run_zar(report, {"-l10"});
  EXPECT_EQ(r.out, lines(3) + "1\n0\n5\n0\n" + lines(3));
  EXPECT_EQ(r.err, "zar: `$page' is not an array\nzar: `tn' is not an array\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace output_e2e
