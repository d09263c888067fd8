// trace_value_text: a Value as the trace shows it (the field text without
// width or precision: texts as they are, numbers, dates, times and booleans
// in the country's formats). Valid until ScratchText is reset.
#pragma once

#include "values/value.h"

const char* trace_value_text(const Value& v);
