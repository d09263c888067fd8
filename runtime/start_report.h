// start_report: the program's entry. Settings, the Ctrl-Break handler, the
// command line, ifile and pfile, loading, set-up, the table dump when
// tracing, the main run, the end of the report, the clean-up and the status.
#pragma once

int zar_main(int argc, char** argv);
