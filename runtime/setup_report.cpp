// setup_report: finds the pseudo-files. Opening data files, their field
// lists and key descriptors, the special variables and parameters and the
// report variables are added here as the library and the values land; each
// counts its failures, and any failure ends the run after the clean-up.
#include "setup_report.h"

#include <cstring>

#include "cleanup.h"
#include "output/setup_variables.h"
#include "runtime.h"

void setup_report(Runtime& rt) {
  int errors = 0;
  for (int i = 0; i < rt.image.file_count; ++i) {
    const char* name = rt.image.files[i].name;
    if (std::strcmp(name, "_parmf") == 0) {
      rt.parm_file = i;
    } else if (std::strcmp(name, "_varf") == 0) {
      rt.var_file = i;
    }
  }
  setup_special_variables(rt);
  errors += setup_report_variables(rt);
  if (errors != 0) clean_up_and_exit(1);
}
