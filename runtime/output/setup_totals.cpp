// setup_totals: every total gets the type money (when it sums money) or real
// and zero sums; a total over an array without a subscript becomes an array
// of sums with one 8-byte element per element of the summed array.
#include "guarded_alloc.h"
#include "messages.h"
#include "output/setup_variables.h"
#include "output/totals.h"
#include "runtime.h"
#include "values/value_heap.h"

namespace {

void zero_slot(Runtime& rt, Value*& slot, int16_t type) {
  if (slot == nullptr) slot = new_lone_slot(rt);
  *slot = number_value(type, 0.0);
}

}  // namespace

int setup_totals(Runtime& rt) {
  int errors = 0;
  for (int i = 0; i < rt.image.var_count; ++i) {
    VarSymbol& t = rt.image.vars[i];
    if (t.file != rt.var_file || t.total < 0 || t.total >= rt.image.var_count) continue;
    const VarSymbol& s = rt.image.vars[t.total];
    t.type = s.type == ValueType::Money ? ValueType::Money : ValueType::Real;
    zero_slot(rt, t.value, t.type);
    zero_slot(rt, t.other_value, t.type);
    if (s.elements > 1 && t.total_subscript < 0) {
      t.flags |= kVarArray;
      t.elements = s.elements;
      t.esize = 8;
      t.length = static_cast<int16_t>(t.elements * t.esize);
      const size_t bytes = static_cast<size_t>(t.elements) * 8;
      value_set_text(*t.value, static_cast<char*>(guarded_alloc(bytes, "field string value")));
      value_set_text(*t.other_value, static_cast<char*>(guarded_alloc(bytes, "field string value")));
    } else {
      // One sum: an array flag the report gave it (a damaged report) would
      // make the array routines take the sum for a store reference.
      t.flags &= static_cast<uint16_t>(~kVarArray);
      if (t.total_subscript > s.elements) {
        warning("invalid TOTAL subscript");
        ++errors;
      }
    }
  }
  return errors;
}
