// value_stack: the ValueStack's storage, its fatal stops and the
// candidate-record mode flag.
#include "eval/value_stack.h"

#include "messages.h"

ValueStack g_value_stack{};

namespace {
bool g_candidate_mode = false;
}

void value_stack_overflow() { fatal("expression stack overflow"); }
void value_stack_underflow() { fatal("expression stack underflow"); }

void set_candidate_mode(bool on) { g_candidate_mode = on; }
bool candidate_mode() { return g_candidate_mode; }
