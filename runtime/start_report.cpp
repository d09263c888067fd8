// start_report: start-up, main run and shutdown of zar.
#include "start_report.h"

#include <cstdio>
#include <vector>

#include "cleanup.h"
#include "command_line.h"
#include "finish_report.h"
#include "guarded_alloc.h"
#include "interpreter.h"
#include "interrupt.h"
#include "load_report.h"
#include "messages.h"
#include "runtime.h"
#include "setup_report.h"
#include "table_dump.h"
#include "values/money_scale.h"
#include "values/scratch_text.h"
#include "values/value_env.h"

namespace {

Runtime the_run;  // process-wide: the clean-up reaches it from any exit

// The money scale multiplier comes from the country's scaling factor; an
// unsupported factor ends the run here, before any file is opened.
void establish_money_scale() {
  values_use_settings(&the_run.settings);
  set_money_scale();
  scratch_reset();
}

// The whole compiled report, read from the open stream, which is closed.
std::vector<uint8_t> read_all(FILE* f) {
  AllocationPurpose purpose("pcode");
  std::vector<uint8_t> bytes;
  uint8_t chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

}  // namespace

void reset_interpreter_state(Runtime& rt) {
  rt.page = PageState{1, 0, 0, true, kNoPosition, kNoPosition, kNoPosition, kNoPosition};
  rt.call_depth = 0;
  rt.pc = 0;
}

int zar_main(int argc, char** argv) {
  Runtime& rt = the_run;
  install_allocation_failure_handler();
  reset_interpreter_state(rt);
  read_configuration_settings(rt.settings);
  rt.settings.trace = 0;
  rt.settings.sort_choice = 1;
  rt.settings.verbose = 0;
  rt.settings.stdin_selection = nullptr;
  arm_interrupt_handler();
  establish_money_scale();

  CommandLine cl = parse_command_line(argc, argv, rt.settings);
  if (cl.usage_error) {
    command_line_message("usage: zar ifile [pfile]\n");
    return 1;
  }

  FILE* ifile = std::fopen(cl.ifile, "rb");
  if (ifile == nullptr) {
    command_line_message("can't find: %s\n", cl.ifile);
    return 1;  // a run that printed no report never reports success
  }
  rt.report_name = cl.ifile;
  // The report is read whole before the output file is opened, so that an
  // output file naming the report itself cannot truncate it under the loader.
  std::vector<uint8_t> bytes = read_all(ifile);

  rt.out = stdout;
  if (cl.pfile) {
    if (FILE* p = std::fopen(cl.pfile, "w")) {
      rt.out = p;
    } else {
      command_line_message("can't create: %s\n", cl.pfile);
    }
  }

  set_cleanup_runtime(&rt);
  std::string message;
  if (!load_report(bytes.data(), bytes.size(), rt.report_name, rt.image, &message)) fatal("%s", message.c_str());
  rt.pc = rt.image.main_entry;

  setup_report(rt);
  if (rt.settings.trace) table_dump(rt);

  run_main(rt);
  finish_report(rt);
  clean_up_and_exit(0);
}
