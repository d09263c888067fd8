// interrupt: SIGINT handling for the run.
#include "interrupt.h"

#include <signal.h>
#include <unistd.h>

#include "cleanup.h"

namespace {

void on_interrupt(int) {
  signal(SIGINT, on_interrupt);
  // Only the clean-up runs; the output stream is not flushed from inside a
  // signal handler, and _exit skips the atexit work of a normal end.
  clean_up_registered();
  _exit(1);
}

}  // namespace

void arm_interrupt_handler() {
  if (signal(SIGINT, SIG_IGN) != SIG_IGN) signal(SIGINT, on_interrupt);
}
