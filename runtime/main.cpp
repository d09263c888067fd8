// zar: runs a compiled report. usage: zar [options] ifile [pfile]
#include "start_report.h"

int main(int argc, char** argv) { return zar_main(argc, argv); }
