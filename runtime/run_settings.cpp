// run_settings: built-in page settings and the configuration-file layer.
#include "run_settings.h"

void set_builtin_page_settings(RunSettings& settings) {
  settings.page_length = 66;
  settings.page_width = 80;
  settings.first_line = 4;
  settings.last_line = 63;
  settings.max_pages = -1;
  settings.skip_pages = 0;
  settings.no_output = 0;
}

void read_configuration_settings(RunSettings& settings) {
  // The configuration record (13 bytes: six little-endian 16-bit settings and
  // a signed No Output byte) is read here once the library can open its data
  // files; any failure then also falls back to the built-in defaults.
  set_builtin_page_settings(settings);
}
