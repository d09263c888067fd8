// zar: runs a compiled report. usage: zar [options] ifile [pfile]
#include "start_report.h"
#include "sys/stdhandles.h"

int main(int argc, char** argv) {
  // Before any file is opened: no data file may get a standard handle's number.
  if (sys::keep_standard_handles() != 0) return 1;
  return zar_main(argc, argv);
}
