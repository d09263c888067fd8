// totals_plan: which totals every variable's new value goes into, and which
// fields of each file have totals, found once before the report runs so
// that a record or an assignment adds into its totals without searching the
// variables' chain again.
#pragma once

#include <cstdint>
#include <vector>

struct VarSymbol;

// One addition: the new value of the variable summed goes into total
// `target`, which sums variable `source` (the variable itself, or a total
// of it for a total of a total).
struct TotalStep {
  int16_t target;
  int16_t source;
};

struct TotalsPlan {
  bool ready = false;
  const VarSymbol* vars = nullptr;  // the table the plan was made for
  int var_count = 0;
  int file_count = 0;
  std::vector<int32_t> var_first;   // var_count + 1 offsets into steps
  std::vector<TotalStep> steps;     // each variable's additions, in order
  std::vector<int32_t> file_first;  // file_count + 1 offsets into fields
  std::vector<int16_t> fields;      // each file's fields with totals, in chain order
};
