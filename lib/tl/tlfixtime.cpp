// tlfixtime: test seam: makes record headers carry a fixed time (seconds
// since 1970 UTC) so that tests can compare log bytes; -1 returns to the
// clock.
#include "tl/tl.h"
#include "tl/tlstate.h"

void tlfixtime(int64_t seconds) { tlstate().fixed_time = seconds; }
