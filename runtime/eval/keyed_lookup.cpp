// keyed_lookup: not built yet; an expression that looks a record up stops
// the run with a clear message until the keyed lookup lands.
#include "eval/keyed_lookup.h"

#include "messages.h"

void keyed_lookup(Runtime&) { fatal("keyed lookup is not supported yet"); }
