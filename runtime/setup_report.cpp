// setup_report: every entry of the FILE table in table order: the special
// variables and parameters of _parmf, the data files (open, field list, key
// descriptors; all three steps run even when one fails, so every problem
// is listed), then the report variables of _varf. Any failure ends the run
// after the clean-up, before a statement has run.
#include "setup_report.h"

#include <cstring>

#include "cleanup.h"
#include "interrupt.h"
#include "output/setup_variables.h"
#include "runtime.h"
#include "setup/setup_data_files.h"

void setup_report(Runtime& rt) {
  for (int i = 0; i < rt.image.file_count; ++i) {
    const char* name = rt.image.files[i].name;
    if (std::strcmp(name, "_parmf") == 0) rt.parm_file = i;
    if (std::strcmp(name, "_varf") == 0) rt.var_file = i;
  }
  adopt_data_files(rt);
  int errors = 0;
  bool parameters_done = false;
  for (int i = 0; i < rt.image.file_count; ++i) {
    const char* name = rt.image.files[i].name;
    if (i == rt.parm_file) {
      setup_special_variables(rt);
      parameters_done = true;
    } else if (name[0] != '_') {
      errors += open_data_file(rt, i);
      errors += setup_field_list(rt, i);
      errors += setup_key_descriptors(rt, i);
    }
  }
  if (!parameters_done) setup_special_variables(rt);  // no _parmf: nothing to set, but the run is adopted
  errors += setup_report_variables(rt);
  if (errors != 0) clean_up_and_exit(1);
  stop_if_interrupted();
}
