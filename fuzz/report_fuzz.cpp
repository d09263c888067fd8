// report_fuzz: a compiled report from the fuzzer's bytes goes through the
// loader and its code checks; one that loads is then set up and run, with a
// bound on the statements run so that a report that loops for ever ends.
// A fatal error of the run comes back here through the exit seam instead of
// ending the process. The run works in a scratch directory and writes its
// report output to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "cleanup.h"
#include "eval/value_stack.h"
#include "fuzz_support.h"
#include "interpreter.h"
#include "load_report.h"
#include "output/breaks.h"
#include "output/report_output.h"
#include "runtime.h"
#include "setup_report.h"
#include "finish_report.h"
#include "values/money_scale.h"
#include "values/scratch_text.h"
#include "values/value_heap.h"
#include "values/value_env.h"

namespace {

constexpr long kStatementLimit = 20000;

struct RunEnded {
  int status;
};

[[noreturn]] void end_run(int status) { throw RunEnded{status}; }

// One Runtime object for the whole process, built anew in place for every
// input: the pager keeps a reference to its page state.
alignas(Runtime) unsigned char runtime_storage[sizeof(Runtime)];
FILE* null_output = nullptr;

int home_dir = -1;  // the directory to return to: the fuzzer reads its corpus relative to it

void start_process() {
  home_dir = open(".", O_RDONLY | O_DIRECTORY);
  null_output = std::fopen("/dev/null", "w");
  set_exit_hook(end_run);
}

// The value slots of the variables live until the process ends in a real
// run; here the next input needs the memory back. (Other run-lifetime
// blocks may be left: tests/fuzz.sh runs this target without leak
// checking.)
void release_values(Runtime& rt) {
  for (int i = 0; i < rt.image.var_count; ++i) {
    VarSymbol& v = rt.image.vars[i];
    // The sums of a total over an array: a block of their own, not owned
    // by the value.
    if (v.file == rt.var_file && v.total >= 0 && (v.flags & kVarArray) != 0) {
      if (v.value != nullptr && (v.value->flags & kValueOwned) == 0) std::free(value_text_ref(*v.value));
      if (v.other_value != nullptr && (v.other_value->flags & kValueOwned) == 0) std::free(value_text_ref(*v.other_value));
    }
    value_release(v.value);
    value_release(v.other_value);
    v.value = v.other_value = nullptr;
  }
}

// The break lists belong to one run: a new report starts with none.
void release_breaks(BreakList& list) {
  for (BreakControl* q = list.head; q != nullptr;) {
    BreakControl* next = q->next;
    for (int i = 0; i < q->count; ++i) {
      value_release(q->saved[i]);
      value_release(q->items[i].subscript);
    }
    std::free(q->saved);
    std::free(q->items);
    std::free(q);
    q = next;
  }
  list.head = list.tail = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (start_process(), true);
  (void)started;

  Runtime* rt = new (runtime_storage) Runtime();
  reset_interpreter_state(*rt);
  read_configuration_settings(rt->settings);
  rt->settings.trace = 0;
  rt->settings.sort_choice = 1;
  rt->report_name = "fuzz.rpt";
  rt->out = null_output;
  values_use_settings(&rt->settings);
  set_money_scale();
  scratch_reset();
  report_pager_forget();
  clear_value_stack();  // a fatal error thrown out of an expression leaves values behind
  set_candidate_mode(false);
  release_breaks(start_breaks());
  release_breaks(end_breaks());

  std::string message;
  if (load_report(data, size, rt->report_name, rt->image, &message)) {
    if (chdir(fuzz::scratch_dir().c_str()) != 0) fuzz::finding("cannot enter the scratch directory");
    set_cleanup_runtime(rt);
    set_statement_limit(kStatementLimit);
    try {
      rt->pc = rt->image.main_entry;
      setup_report(*rt);
      run_main(*rt);
      set_statement_limit(kStatementLimit);  // the end-of-report blocks get their own budget
      finish_report(*rt);
      clean_up_registered();
    } catch (const RunEnded&) {
    }
    set_statement_limit(-1);
    set_cleanup_runtime(nullptr);
    release_values(*rt);
    if (fchdir(home_dir) != 0) fuzz::finding("cannot return to the starting directory");
  }
  report_pager_forget();
  scratch_reset();
  release_breaks(start_breaks());
  release_breaks(end_breaks());
  rt->~Runtime();
  return 0;
}
