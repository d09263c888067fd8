// release_run: the release of one run's state.
#include "release_run.h"

#include "eval/value_stack.h"
#include "output/breaks.h"
#include "output/report_output.h"
#include "output/setup_variables.h"
#include "runtime.h"
#include "setup/setup_data_files.h"
#include "values/scratch_text.h"

void release_run(Runtime& rt) {
  release_data_files(rt);  // first: only the slots made for fields are its own
  release_report_variables(rt);
  release_breaks();  // also when the run was not set up: a test may have built them
  clear_value_stack();
  set_candidate_mode(false);
  scratch_reset();
  report_pager_forget();  // its page events point at the slots just freed
}
