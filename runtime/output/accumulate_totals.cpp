// accumulate_totals: adds a variable's new value into the totals that sum it,
// through the addition operator (with its conversions), in the order of the
// report variables' chain. The set-up finds those totals once (plan_totals);
// without a plan (a run set up by hand) the chain is searched each time, the
// same way.
#include <vector>

#include "output/totals.h"
#include "runtime.h"
#include "values/array_values.h"
#include "values/operators.h"
#include "values/value_access.h"

namespace {

// A plan larger than this (only a damaged report's totals that loop back
// come near it) is not made: the chain is searched as before.
constexpr size_t kMostSteps = 1 << 16;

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

// Total t, which sums v, takes value (v's new value, or that of the
// variable v sums).
void add_step(VarSymbol& t, VarSymbol& v, Value& value, const Value* subscript, int assigned) {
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
  } else if (t.value->type == ValueType::Money && value.type == ValueType::Money) {
    // Two amounts, added as the operator adds them (a total growing by a
    // money field, the common case) without its dispatch.
    value.flags &= static_cast<uint16_t>(~kValueOwned);
    t.value->flags &= static_cast<uint16_t>(~kValueOwned);
    value_set_number(*t.value, value_number(*t.value) + value_number(value));
  } else {
    apply_operator(kOpAdd, *t.value, value);
  }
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
    add_step(t, v, value, subscript, assigned);
  }
}

// The steps add_into takes for variable v_index, in its order; false when
// the chain does not end within the table or the plan grows too large.
bool plan_into(const Runtime& rt, int v_index, int depth, std::vector<TotalStep>& steps) {
  if (depth > rt.image.var_count || rt.var_file < 0) return true;
  int walked = 0;
  for (int i = rt.image.files[rt.var_file].var_link; i >= 0 && i < rt.image.var_count;
       i = rt.image.vars[i].link) {
    if (++walked > rt.image.var_count) return false;
    const VarSymbol& t = rt.image.vars[i];
    if (!sums(t, v_index) || t.value == nullptr) continue;
    if (!plan_into(rt, i, depth + 1, steps) || steps.size() >= kMostSteps) return false;
    steps.push_back({static_cast<int16_t>(i), static_cast<int16_t>(v_index)});
  }
  return true;
}

bool plan_usable(const Runtime& rt) {
  const TotalsPlan& p = rt.totals_plan;
  return p.ready && p.vars == rt.image.vars.get() && p.var_count == rt.image.var_count &&
         p.file_count == rt.image.file_count;
}

}  // namespace

void plan_totals(Runtime& rt) {
  TotalsPlan& p = rt.totals_plan;
  p = TotalsPlan{};
  const int vars = rt.image.var_count, files = rt.image.file_count;
  if (vars < 0 || files < 0) return;
  p.var_first.reserve(static_cast<size_t>(vars) + 1);
  for (int v = 0; v < vars; ++v) {
    p.var_first.push_back(static_cast<int32_t>(p.steps.size()));
    if (!plan_into(rt, v, 0, p.steps)) {
      p = TotalsPlan{};
      return;
    }
  }
  p.var_first.push_back(static_cast<int32_t>(p.steps.size()));
  for (int file = 0; file < files; ++file) {
    p.file_first.push_back(static_cast<int32_t>(p.fields.size()));
    int steps = 0;
    for (int i = rt.image.files[file].var_link; i >= 0 && i < vars && steps <= vars;
         i = rt.image.vars[i].link, ++steps) {
      if (rt.image.vars[i].flags & kVarHasTotals) p.fields.push_back(static_cast<int16_t>(i));
    }
  }
  p.file_first.push_back(static_cast<int32_t>(p.fields.size()));
  p.vars = rt.image.vars.get();
  p.var_count = vars;
  p.file_count = files;
  p.ready = true;
}

void forget_totals_plan(Runtime& rt) { rt.totals_plan = TotalsPlan{}; }

namespace {

// The planned additions of variable v_index's new value.
void add_planned(Runtime& rt, int v_index, Value& value, const Value* subscript) {
  const TotalsPlan& p = rt.totals_plan;
  int32_t s = p.var_first[static_cast<size_t>(v_index)];
  const int32_t end = p.var_first[static_cast<size_t>(v_index) + 1];
  if (s == end) return;
  const int assigned = subscript ? value_as_int(*subscript) : 0;
  for (; s < end; ++s) {
    const TotalStep step = p.steps[static_cast<size_t>(s)];
    VarSymbol& t = rt.image.vars[step.target];
    if (t.value == nullptr) continue;
    add_step(t, rt.image.vars[step.source], value, subscript, assigned);
  }
}

}  // namespace

void accumulate_totals(Runtime& rt, VarSymbol& v, Value& value, const Value* subscript) {
  const int v_index = static_cast<int>(&v - rt.image.vars.get());
  if (!plan_usable(rt) || v_index < 0 || v_index >= rt.image.var_count) {
    add_into(rt, v, value, subscript, 0);
    return;
  }
  add_planned(rt, v_index, value, subscript);
}

void accumulate_file_totals(Runtime& rt, int file) {
  if (file < 0 || file >= rt.image.file_count) return;
  if (plan_usable(rt)) {
    const TotalsPlan& p = rt.totals_plan;
    const int32_t end = p.file_first[static_cast<size_t>(file) + 1];
    for (int32_t i = p.file_first[static_cast<size_t>(file)]; i < end; ++i) {
      const int field = p.fields[static_cast<size_t>(i)];
      Value* value = rt.image.vars[field].value;
      if (value) add_planned(rt, field, *value, nullptr);
    }
    return;
  }
  int steps = 0;
  for (int i = rt.image.files[file].var_link; i >= 0 && i < rt.image.var_count && steps <= rt.image.var_count;
       i = rt.image.vars[i].link, ++steps) {
    VarSymbol& v = rt.image.vars[i];
    if ((v.flags & kVarHasTotals) && v.value) accumulate_totals(rt, v, *v.value, nullptr);
  }
}
