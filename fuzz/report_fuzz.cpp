// report_fuzz: a compiled report from the fuzzer's bytes goes through the
// loader and its code checks; one that loads is then set up and run, with a
// bound on the statements run so that a report that loops for ever ends.
// A fatal error of the run comes back here through the exit seam instead of
// ending the process. The run works in a scratch directory and writes its
// report output to /dev/null. Promise: a run gives back every block it took
// (release_run), whether it ended normally or by a fatal error, so the leak
// checker finds nothing after any input.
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
#include "output/setup_variables.h"
#include "release_run.h"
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
  release_breaks();  // a new report starts with no break lists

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
    release_run(*rt);  // every block the run took: the leak check sees each input on its own
    if (fchdir(home_dir) != 0) fuzz::finding("cannot return to the starting directory");
  }
  report_pager_forget();
  scratch_reset();
  release_breaks();  // a new report starts with no break lists
  rt->~Runtime();
  return 0;
}
