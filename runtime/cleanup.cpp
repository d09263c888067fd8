// cleanup: releases the data files and removes the temporary files of every
// FILE entry, skipping the pseudo-files whose names begin with "_".
#include "cleanup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "d/d.h"
#include "data/selection_input.h"
#include "err/derror.h"
#include "messages.h"
#include "runtime.h"

namespace {

Runtime* cleanup_runtime = nullptr;
ExitHook exit_hook = nullptr;

// Closes the entry's data file, so that the library writes out what its
// caches hold, and then releases the lock of a file marked locked. The
// close comes first: the index blocks the cache still holds changed are
// written by it, and another program let in by an earlier unlock would
// read the index without them, or change the file under them. The lock
// belongs to the file's handle and goes with its close (with the last one,
// when two entries share the file). False when the close reported that
// changes could not be written.
bool release_data_file(FileSymbol& f) {
  bool ok = true;
  if (f.library_file != nullptr) {
    FileControlBlock* file = f.library_file;
    f.library_file = nullptr;
    derror();
    if (dclose(file) < 0) {
      warning("%s\n", derrmsg());
      ok = false;
    }
  }
  f.flags &= static_cast<uint8_t>(~kFileLocked);
  if (f.selection_input != nullptr) {
    selection_input_close(f.selection_input);
    f.selection_input = nullptr;
  }
  if (f.selection_output != nullptr) {
    std::fclose(f.selection_output);
    f.selection_output = nullptr;
  }
  return ok;
}

void remove_temporary_files(Runtime& rt) {
  for (int i = 0; i < rt.image.file_count; ++i) {
    FileSymbol& f = rt.image.files[i];
    if (f.name[0] == '_' || f.temp_name[0] == '\0') continue;
    unlink(f.temp_name);  // failure ignored
    f.temp_name[0] = '\0';
  }
}

}  // namespace

void set_cleanup_runtime(Runtime* rt) { cleanup_runtime = rt; }

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

bool clean_up(Runtime& rt) {
  bool ok = true;
  for (int i = 0; i < rt.image.file_count; ++i) {
    FileSymbol& f = rt.image.files[i];
    if (f.name[0] == '_') continue;
    ok = release_data_file(f) && ok;
    if (f.temp_name[0] != '\0') {
      unlink(f.temp_name);  // failure ignored
      f.temp_name[0] = '\0';
    }
  }
  return ok;
}

bool clean_up_registered() {
  static bool in_pass = false;
  Runtime* rt = cleanup_runtime;
  if (rt == nullptr) return true;
  if (in_pass) {
    // A fatal error inside the clean-up (memory running out while a close
    // writes out the library's caches) ends it here, with what needs
    // neither memory nor the library: the temporary files go.
    remove_temporary_files(*rt);
    in_pass = false;
    cleanup_runtime = nullptr;
    return true;
  }
  in_pass = true;
  const bool ok = clean_up(*rt);
  in_pass = false;
  cleanup_runtime = nullptr;
  return ok;
}

void clean_up_and_exit(int status) {
  // Changes that could not be written out make a failed run.
  if (!clean_up_registered()) status = 1;
  fatal_ended();
  if (exit_hook != nullptr) exit_hook(status);
  std::exit(status);
}
