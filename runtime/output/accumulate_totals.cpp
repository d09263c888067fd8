// accumulate_totals: adds a variable's new value into the totals that sum it,
// through the addition operator (with its conversions), in the order of the
// report variables' chain.
#include "output/totals.h"
#include "runtime.h"
#include "values/array_values.h"
#include "values/operators.h"
#include "values/value_access.h"

namespace {

bool sums(const VarSymbol& t, int v_index) {
  return (t.flags & (kVarTotalReset | kVarRunningTotal)) != 0 && t.total == v_index;
}

void add_element(VarSymbol& t, VarSymbol& v, int i) {
  const Value sub = number_value(ValueType::Integer, i);
  Value sum{}, element{};
  array_fetch(t, sub, sum, true);
  array_fetch(v, sub, element, true);
  apply_operator(kOpAdd, sum, element);
  array_store(t, sub, sum, true);
}

void add_into(Runtime& rt, VarSymbol& v, Value& value, const Value* subscript, int depth) {
  // Totals of totals nest no deeper than the table is long; a chain that
  // loops back (a damaged report) stops there.
  if (depth > rt.image.var_count || rt.var_file < 0) return;
  const int v_index = static_cast<int>(&v - rt.image.vars.get());
  const int assigned = subscript ? value_as_int(*subscript) : 0;
  for (int i = rt.image.files[rt.var_file].var_link; i >= 0 && i < rt.image.var_count;
       i = rt.image.vars[i].link) {
    VarSymbol& t = rt.image.vars[i];
    if (!sums(t, v_index) || t.value == nullptr) continue;
    add_into(rt, t, value, subscript, depth + 1);
    if (v.flags & kVarArray) {
      if (t.total_subscript < 0) {
        if (subscript) {
          if (assigned >= 1 && assigned <= v.elements) add_element(t, v, assigned);
        } else {
          for (int e = 1; e <= v.elements; ++e) add_element(t, v, e);
        }
      } else if (!subscript || assigned == t.total_subscript) {
        Value element{};
        array_fetch(v, number_value(ValueType::Integer, t.total_subscript), element, true);
        apply_operator(kOpAdd, *t.value, element);
      }
    } else {
      apply_operator(kOpAdd, *t.value, value);
    }
  }
}

}  // namespace

void accumulate_totals(Runtime& rt, VarSymbol& v, Value& value, const Value* subscript) {
  add_into(rt, v, value, subscript, 0);
}

void accumulate_file_totals(Runtime& rt, int file) {
  if (file < 0 || file >= rt.image.file_count) return;
  int steps = 0;
  for (int i = rt.image.files[file].var_link; i >= 0 && i < rt.image.var_count && steps <= rt.image.var_count;
       i = rt.image.vars[i].link, ++steps) {
    VarSymbol& v = rt.image.vars[i];
    if ((v.flags & kVarHasTotals) && v.value) accumulate_totals(rt, v, *v.value, nullptr);
  }
}
