// sort_keys: building SELECT's sort key list from its sort order.
#include "select/sort_keys.h"

#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "interpreter.h"
#include "messages.h"
#include "opcodes.h"
#include "runtime.h"
#include "values/value_heap.h"

namespace {

// Reads a sort order from the code words in two ways: sort_entry_count steps over the entries
// without evaluating anything, and build_sort_key_list evaluates the subscripts and fills this one
// shared list. Both walks must agree on the entry layout. The list owns its subscripts, which stay
// until they are released or the next build replaces them.
SortKeyList g_sort_keys{};

constexpr int16_t kFieldEntry = static_cast<int16_t>(Code::Variable);
constexpr int16_t kElementEntry = static_cast<int16_t>(Code::Element);

// The subscript outlives the statement, so its text (if any) is a copy of
// its own rather than one in ScratchText.
Value* keep_subscript(Value v) {
  v.flags = 0;
  return value_copy_owned(v, 0);
}

}  // namespace

int sort_entry_count(const Runtime& rt, int order_at) {
  if (order_at <= 0) return 0;
  const int16_t* code = rt.image.code.get();
  int pos = order_at, n = 0;
  while (code[pos] != kSortEnd) {
    const int16_t kind = code[pos];
    pos += 2;
    if (kind == kElementEntry) {
      // The subscript expression, nested subscripts included.
      int depth = 0;
      // Each nested subscript has an end word of its own, so depth counts those still open. For
      // A[B[1]], B raises depth to 1, the first end lowers it to 0 and the second leaves the loop.
      for (;;) {
        const int16_t w = code[pos++];
        if (w == static_cast<int16_t>(Code::End) || w == kCodeStop) {
          if (depth-- == 0) break;
          continue;
        }
        const CodeInfo* info = code_info(w);
        if (info == nullptr) continue;
        switch (info->operand) {
          case CodeOperand::None: break;
          case CodeOperand::VarSubscript: ++pos; ++depth; break;
          case CodeOperand::Lookup: {
            // A lookup's operand varies in length: a field or element kind is followed by a VAR
            // index, and an element also opens a nested subscript.
            const int16_t lookup_kind = code[pos++];
            if (lookup_kind == kFieldEntry || lookup_kind == kElementEntry) ++pos;
            if (lookup_kind == kElementEntry) ++depth;
            break;
          }
          default: ++pos; break;
        }
      }
    }
    ++pos;  // the order
    ++n;
  }
  return n;
}

void release_sort_subscripts(SortKeyList& list) {
  for (int i = 0; i < list.count; ++i) {
    value_release(list.key[i].subscript);
    // The list is released after the work file is written and again at the next build; the null
    // keeps a subscript from being freed twice.
    list.key[i].subscript = nullptr;
  }
}

SortKeyList* build_sort_key_list(Runtime& rt, int order_at) {
  SortKeyList& list = g_sort_keys;
  // Must come before the count is cleared, since the release goes by the count.
  release_sort_subscripts(list);
  list.count = 0;
  trace(rt, "\t\tSort output:\n");
  const int saved_pc = rt.pc;
  rt.pc = order_at;
  for (;;) {
    const int16_t kind = next_word(rt);
    if (kind == kSortEnd || list.count >= kSortKeyLimit) break;
    const int16_t var_index = next_word(rt);
    VarSymbol& var = rt.image.vars[var_index];
    trace(rt, "\t\t\t%d  %s", var_index, var.name);
    Value* subscript = nullptr;
    if (kind == kElementEntry) {
      // Evaluation also moves rt.pc past the expression to the order word, so it is needed even
      // when the subscript is dropped below.
      evaluate_expression(rt);
      subscript = keep_subscript(pop_value());
    }
    const int16_t order = next_word(rt);
    if ((var.flags & kVarArray) && kind != kElementEntry) {
      warning("can't sort entire array `%s'\n", var.name);
      subscript = keep_subscript(one_value());
    } else if (!(var.flags & kVarArray) && kind == kElementEntry) {
      warning("`%s' is not an array\n", var.name);
      value_release(subscript);
      subscript = nullptr;
    }
    trace(rt, " In %s order\n", order == kSortAscending ? "Ascending" : "Descending");
    list.key[list.count++] = SortKey{var_index, order, subscript};
  }
  rt.pc = saved_pc;
  return &list;
}

// Number keys are written without padding, so a text comparison would put 10 before 9.
bool sort_key_is_numeric(const Runtime& rt, const SortKey& key) {
  const int16_t type = rt.image.vars[key.var].type;
  return type != ValueType::Char && type != ValueType::Boolean && type != ValueType::String;
}
