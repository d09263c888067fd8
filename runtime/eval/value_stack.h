// value_stack: the evaluator's ValueStack of 25 Values in a fixed area, and
// candidate-record mode. Values on the stack never own their text.
//
// Pushing onto a full stack is the fatal "expression stack overflow";
// popping an empty one the fatal "expression stack underflow" (a damaged
// expression, or a statement that pops more than it evaluated).
#pragma once

#include "values/value.h"

constexpr int kValueStackDepth = 25;

struct ValueStack {
  Value slot[kValueStackDepth];
  int depth;
};

// Process-wide: the stack lives as long as the run.
extern ValueStack g_value_stack;

[[noreturn]] void value_stack_overflow();
[[noreturn]] void value_stack_underflow();

inline void push_value(const Value& v) {
  ValueStack& s = g_value_stack;
  if (s.depth >= kValueStackDepth) value_stack_overflow();
  s.slot[s.depth] = v;
  s.slot[s.depth].flags &= ~kValueOwned;
  ++s.depth;
}

inline Value pop_value() {
  ValueStack& s = g_value_stack;
  if (s.depth <= 0) value_stack_underflow();
  return s.slot[--s.depth];
}

inline int value_stack_depth() { return g_value_stack.depth; }

// Empties the stack (start of a run, tests).
inline void clear_value_stack() { g_value_stack.depth = 0; }

// Candidate-record mode: while on, references to fields of data files read
// the record under test (the fields' previous slots) and totals are not
// reset after use. Set by the data-file statements around a selection test.
void set_candidate_mode(bool on);
bool candidate_mode();

// The real values 0.0 and 1.0.
inline Value zero_value() { return number_value(ValueType::Real, 0.0); }
inline Value one_value() { return number_value(ValueType::Real, 1.0); }
