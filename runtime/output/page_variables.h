// page_variables: the special variables that mirror the page state ($page,
// $line, $column), found among the parameters of the run.
#pragma once

#include <cstdint>

#include "values/value.h"

struct Runtime;

struct SpecialVars {
  Value* page = nullptr;
  Value* line = nullptr;
  Value* column = nullptr;
};

// The current slots of $page, $line and $column; null for any that the
// report does not declare.
SpecialVars find_special_vars(Runtime& rt);

// $x := n as an integer; nothing for a null slot.
void set_special(Value* slot, int32_t n);
// $x := $x + n as an integer; nothing for a null slot.
void add_to_special(Value* slot, int32_t n);
