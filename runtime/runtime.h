// runtime: the state of one run of a report: settings, the loaded image, the
// output stream, the program counter, the call stack and the page state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "output/page_state.h"
#include "output/totals_plan.h"
#include "report_image.h"
#include "run_settings.h"

// A call-stack entry or block position that holds no code position.
constexpr int32_t kNoPosition = -1;
constexpr int kCallStackDepth = 25;


struct Runtime {
  RunSettings settings{};
  PageState page{};
  ReportImage image;
  const char* report_name = "";  // ifile as typed, for messages
  FILE* out = nullptr;           // pfile or standard output
  int pc = 0;
  int call_depth = 0;
  int32_t call_stack[kCallStackDepth] = {};
  int parm_file = -1;  // index of the _parmf entry, -1 when none
  int var_file = -1;   // index of the _varf entry, -1 when none
  TotalsPlan totals_plan;  // made by the set-up of the totals
};

// Interpreter state to its start values: page state, empty call stack.
void reset_interpreter_state(Runtime& rt);
