// interrupt: SIGINT is recorded by the handler and acted on at boundaries.
#include "interrupt.h"

#include <signal.h>

#include <csignal>

#include "cleanup.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

void arm_interrupt_handler() {
  struct sigaction old {};
  if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction act {};
  act.sa_handler = on_interrupt;
  sigemptyset(&act.sa_mask);
  // Interrupted system calls resume; a wait for input polls, which returns
  // on the signal whatever this flag says, and checks.
  act.sa_flags = SA_RESTART;
  sigaction(SIGINT, &act, nullptr);
}

bool interrupt_pending() { return g_interrupted != 0; }

void stop_if_interrupted() {
  if (g_interrupted == 0) return;
  g_interrupted = 0;
  clean_up_and_exit(1);
}

void interrupt_forget() { g_interrupted = 0; }
