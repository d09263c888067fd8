// stop: records SIGINT and SIGTERM for the zdb writers.
#include "stop.h"

#include <signal.h>

#include <string>

namespace zdb {
namespace {

// The handler stores just the number of the first signal in a sig_atomic_t, which a handler may
// write safely; the other functions read it later in normal code.
volatile sig_atomic_t g_signal = 0;
bool g_armed = false;

void on_stop(int sig) {
  if (g_signal == 0) g_signal = sig;
}

void arm(int sig, bool keep_ignored) {
  struct sigaction old {};
  if (keep_ignored && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  // Interrupted system calls resume where they can, so the command reaches its own check.
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void arm_stop_signals() {
  if (g_armed) return;
  g_armed = true;
  arm(SIGINT, true);
  arm(SIGTERM, false);
}

bool stop_requested() { return g_signal != 0; }

const char* stop_signal_name() { return g_signal == SIGTERM ? "SIGTERM" : "SIGINT"; }

const char* stopped_by() { return g_signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"; }

}  // namespace zdb
