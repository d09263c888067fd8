// Totals over the fields of a data file: setup_totals gives every total its
// type and zero sums; accumulate_file_totals adds the fields of the record
// that has become current. The report is assembled and loaded; the test sets
// the field values the reading statements would set.
#include "output/totals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "load_report.h"
#include "output/setup_variables.h"
#include "runtime.h"
#include "setup_report.h"
#include "values/array_values.h"
#include "values/operators.h"
#include "values/value_access.h"
#include "zasm.h"

namespace output_test {
namespace {

// D's fields F, M and the array L, and the array A of the report's own
// variables, summed into totals, totals of totals (three deep) and totals
// of arrays with and without a TOTAL subscript; N and C are summed by
// nothing.
constexpr char kReport[] =
    "file _parmf\n"
    "file D path=\"d\"\n"
    "var F type=integer flags=b\n"
    "var M type=money flags=b\n"
    "var L type=integer elem=3 esize=2 len=6 flags=ab\n"
    "var N type=real\n"
    "file _varf\n"
    "var A type=integer elem=3 esize=2 len=6 flags=ab\n"
    "var T type=real total=F flags=t\n"
    "var R type=real total=F flags=r\n"
    "var TT type=real total=T flags=r\n"
    "var TTT type=real total=TT flags=r\n"
    "var TM type=real total=M flags=t\n"
    "var RM type=real total=M flags=r\n"
    "var TL type=real total=L flags=t\n"
    "var T2 type=real total=L sub=2 flags=t\n"
    "var TA type=real total=A flags=r\n"
    "var TA2 type=real total=A sub=2 flags=r\n"
    "var TTA type=real total=TA flags=r\n"
    "var C type=long\n"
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

  // With planned false, the totals found at set-up are forgotten again, so
  // that every addition searches the chain.
  explicit Loaded(bool planned = true) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(assemble_report(kReport, &bytes, &error)) << error;
    EXPECT_TRUE(load_report(bytes.data(), bytes.size(), "r.rpt", rt.image, &error)) << error;
    // The variables' set-up alone: the data file D is not opened, its fields
    // F and M get the test's own slots.
    rt.parm_file = 0;
    rt.var_file = 2;
    setup_special_variables(rt);
    EXPECT_EQ(setup_report_variables(rt), 0);
    EXPECT_TRUE(rt.totals_plan.ready);
    if (!planned) forget_totals_plan(rt);
    var("F").value = &f;
    var("F").other_value = &f_prev;
    var("M").value = &m;
    var("M").other_value = &m_prev;
  }
  ~Loaded() {
    var("F").value = var("F").other_value = var("M").value = var("M").other_value = nullptr;
    release_report_variables(rt);
  }

  // Records and assignments in turn; every total's value as its bytes.
  std::vector<std::string> go() {
    const double fs[] = {1, -2, 3.5, 40000, 0};
    const double ms[] = {150, -25, 1e9, 3, 7};
    for (int i = 0; i < 5; ++i) {
      f = number_value(ValueType::Integer, fs[i]);
      m = number_value(ValueType::Money, ms[i]);
      accumulate_file_totals(rt, 1);
      const Value sub = number_value(ValueType::Integer, 1 + i % 3);
      array_store(var("A"), sub, number_value(ValueType::Integer, 10 * i + 1), true);
      accumulate_totals(rt, var("A"), *var("A").value, &sub);
      if (i == 3) accumulate_totals(rt, var("A"), *var("A").value, nullptr);
      *var("C").value = number_value(ValueType::Real, i);
      accumulate_totals(rt, var("C"), *var("C").value, nullptr);
    }
    std::vector<std::string> sums;
    for (const char* name : {"T", "R", "TT", "TTT", "TM", "RM", "TA", "TA2", "TTA", "C", "TL", "T2"}) {
      VarSymbol& t = var(name);
      const int elements = (t.flags & kVarArray) ? t.elements : 1;
      for (int e = 1; e <= elements; ++e) {
        Value v = *t.value;
        if (t.flags & kVarArray) array_fetch(t, number_value(ValueType::Integer, e), v, true);
        sums.push_back(std::string(name) + "(" + std::to_string(e) + ") " + std::to_string(v.type) + " " +
                       std::to_string(value_as_real(v)) + " " +
                       std::string(reinterpret_cast<const char*>(&v.payload), sizeof v.payload));
      }
    }
    return sums;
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

// A money total growing by a money field takes a shortcut past the
// operator's dispatch: over a table of amounts it gives, bit for bit, the
// sums, types and flags that the add operator gives.
TEST(Totals, MoneyTotalsAddAsTheAddOperatorAdds) {
  Loaded l;
  Value want = *l.var("TM").value;
  ASSERT_EQ(want.type, ValueType::Money);
  const double amounts[] = {150, -25, 0.5, 1e9, -1e9, 123456789012345.0, 1e-7, -0.0, 7, 999999999999999.0, -3.25};
  for (const double a : amounts) {
    SCOPED_TRACE(a);
    l.m = number_value(ValueType::Money, a, static_cast<uint16_t>(a < 0 ? kValueOwned : 0));
    Value right = l.m;
    apply_operator(kOpAdd, want, right);
    accumulate_file_totals(l.rt, 1);
    for (const char* name : {"TM", "RM"}) {
      const Value& got = *l.var(name).value;
      EXPECT_EQ(got.type, want.type) << name;
      EXPECT_EQ(got.flags, want.flags) << name;
      EXPECT_EQ(0, std::memcmp(got.payload, want.payload, sizeof got.payload)) << name;
    }
    EXPECT_EQ(l.m.flags, right.flags);
  }
}

TEST(Totals, TextFieldSummedIntoARealBecomesANumber) {
  Loaded l;
  static char text[] = "12.5";
  l.f = string_value(text);
  accumulate_file_totals(l.rt, 1);
  EXPECT_EQ(value_as_real(*l.var("T").value), 12.5);
  EXPECT_EQ(l.f.type, ValueType::Real);  // the addition converted the field's value in place
}

// The totals found once at set-up against the chain searched at every
// addition: the same sums, bit for bit, over fields, totals of totals (three
// deep), arrays with and without a TOTAL subscript, element assignments and
// a variable that nothing sums.
TEST(Totals, FoundOnceAddAsTheChainSearchedEachTimeDoes) {
  std::vector<std::string> planned, searched;
  {
    Loaded r(true);
    planned = r.go();
    EXPECT_EQ(value_as_real(*r.var("TTT").value), 40002.5);
    EXPECT_EQ(planned[6].substr(0, 16), "TA(1) 3 63.00000");  // 1 + 31 + 31
    EXPECT_EQ(planned[9].substr(0, 16), "TA2(1) 3 63.0000");  // 11 + 11 + 41
  }
  {
    Loaded r(false);
    searched = r.go();
  }
  EXPECT_EQ(planned, searched);
}

TEST(Totals, PlanListsTheFieldsWithTotalsAndIsForgottenAtRelease) {
  Loaded r(true);
  const TotalsPlan& p = r.rt.totals_plan;
  ASSERT_EQ(p.file_first.size(), 4u);
  std::vector<int> fields(p.fields.begin() + p.file_first[1], p.fields.begin() + p.file_first[2]);
  EXPECT_EQ(fields, (std::vector<int>{r.index("F"), r.index("M"), r.index("L")}));
  // F's new value goes into TTT, TT, T (deepest first), then R.
  std::vector<int> targets;
  for (int s = p.var_first[r.index("F")]; s < p.var_first[r.index("F") + 1]; ++s) targets.push_back(p.steps[s].target);
  EXPECT_EQ(targets, (std::vector<int>{r.index("TTT"), r.index("TT"), r.index("T"), r.index("R")}));
  EXPECT_EQ(p.var_first[r.index("C")], p.var_first[r.index("C") + 1]);
  forget_totals_plan(r.rt);
  EXPECT_FALSE(r.rt.totals_plan.ready);
}

}  // namespace
}  // namespace output_test
