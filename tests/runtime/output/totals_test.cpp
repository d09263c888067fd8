// Totals over the fields of a data file: setup_totals gives every total its
// type and zero sums; accumulate_file_totals adds the fields of the record
// that has become current. The report is assembled and loaded; the test sets
// the field values the reading statements would set.
#include "output/totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load_report.h"
#include "output/setup_variables.h"
#include "runtime.h"
#include "setup_report.h"
#include "values/value_access.h"
#include "zasm.h"

namespace output_test {
namespace {

constexpr char kReport[] =
    "file _parmf\n"
    "file D path=\"d\"\n"
    "var F type=integer flags=b\n"
    "var M type=money flags=b\n"
    "var L type=integer elem=3 esize=2 len=6 flags=ab\n"
    "file _varf\n"
    "var T type=real total=F flags=t\n"
    "var R type=real total=F flags=r\n"
    "var TT type=real total=T flags=r\n"
    "var TM type=real total=M flags=t\n"
    "var TL type=real total=L flags=t\n"
    "var T2 type=real total=L sub=2 flags=t\n"
    "main:\n    end\n";

struct Loaded {
  Runtime rt;
  Value f{}, f_prev{}, m{}, m_prev{};
  int index(const char* name) const {
    for (int i = 0; i < rt.image.var_count; ++i)
      if (std::string(rt.image.vars[i].name) == name) return i;
    return -1;
  }
  VarSymbol& var(const char* name) { return rt.image.vars[index(name)]; }

  Loaded() {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(assemble_report(kReport, &bytes, &error)) << error;
    EXPECT_TRUE(load_report(bytes.data(), bytes.size(), "r.rpt", rt.image, &error)) << error;
    // The variables' set-up alone: the data file D is not opened, its fields
    // get the test's own slots.
    rt.parm_file = 0;
    rt.var_file = 2;
    setup_special_variables(rt);
    EXPECT_EQ(setup_report_variables(rt), 0);
    var("F").value = &f;
    var("F").other_value = &f_prev;
    var("M").value = &m;
    var("M").other_value = &m_prev;
  }
  ~Loaded() {
    var("F").value = var("F").other_value = var("M").value = var("M").other_value = nullptr;
    release_report_variables(rt);
  }
};

TEST(Totals, SetUpGivesTypesAndZeroSums) {
  Loaded l;
  EXPECT_EQ(l.var("T").type, ValueType::Real);
  EXPECT_EQ(l.var("TM").type, ValueType::Money);
  EXPECT_EQ(l.var("TL").flags & kVarArray, kVarArray);
  EXPECT_EQ(l.var("TL").elements, 3);
  EXPECT_EQ(l.var("TL").esize, 8);
  EXPECT_EQ(l.var("T2").flags & kVarArray, 0);
  EXPECT_EQ(value_as_real(*l.var("T").value), 0.0);
}

TEST(Totals, RecordsAddTheirFieldsIntoTotalsAndTotalsOfTotals) {
  Loaded l;
  const int d = 1;
  for (double x : {1.0, 2.0, 3.0}) {
    l.f = number_value(ValueType::Integer, x);
    l.m = number_value(ValueType::Money, 150);
    accumulate_file_totals(l.rt, d);
  }
  EXPECT_EQ(value_as_real(*l.var("T").value), 6.0);
  EXPECT_EQ(value_as_real(*l.var("R").value), 6.0);
  EXPECT_EQ(value_as_real(*l.var("TT").value), 6.0);
  EXPECT_EQ(l.var("TM").value->type, ValueType::Money);
  EXPECT_EQ(value_as_real(*l.var("TM").value), 450.0);
}

TEST(Totals, TextFieldSummedIntoARealBecomesANumber) {
  Loaded l;
  static char text[] = "12.5";
  l.f = string_value(text);
  accumulate_file_totals(l.rt, 1);
  EXPECT_EQ(value_as_real(*l.var("T").value), 12.5);
  EXPECT_EQ(l.f.type, ValueType::Real);  // the addition converted the field's value in place
}

}  // namespace
}  // namespace output_test
