// cleanup: releases the data files and removes the temporary files of every
// FILE entry, skipping the pseudo-files whose names begin with "_".
#include "cleanup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime.h"

namespace {

Runtime* cleanup_runtime = nullptr;
ExitHook exit_hook = nullptr;

// Unlocks and closes the entry's library file. Data files are opened by the
// set-up once the library's open and lock routines exist; until then no
// entry ever holds a library file.
void release_data_file(FileSymbol& f) {
  if (f.flags & kFileLocked) f.flags &= static_cast<uint8_t>(~kFileLocked);
  f.library_file = nullptr;
}

}  // namespace

void set_cleanup_runtime(Runtime* rt) { cleanup_runtime = rt; }

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

void clean_up(Runtime& rt) {
  for (int i = 0; i < rt.image.file_count; ++i) {
    FileSymbol& f = rt.image.files[i];
    if (f.name[0] == '_') continue;
    release_data_file(f);
    if (f.temp_name[0] != '\0') unlink(f.temp_name);  // failure ignored
  }
}

void clean_up_registered() {
  if (cleanup_runtime) {
    Runtime* rt = cleanup_runtime;
    cleanup_runtime = nullptr;  // a fatal error inside the clean-up ends here
    clean_up(*rt);
  }
}

void clean_up_and_exit(int status) {
  clean_up_registered();
  if (exit_hook != nullptr) exit_hook(status);
  std::exit(status);
}
