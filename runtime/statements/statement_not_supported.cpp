// statement_not_supported: the fatal stop for statements not built yet.
#include "messages.h"
#include "statements/statements.h"

void statement_not_supported(const char* statement) { fatal("%s statement is not supported yet", statement); }
