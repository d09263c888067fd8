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

// The copy is made field by field: the payload then lands in one 8-byte
// store that the operators' 8-byte reads of it can take straight from the
// store buffer (a whole-struct copy splits it across two stores).
inline void push_value(const Value& v) {
  ValueStack& s = g_value_stack;
  if (s.depth >= kValueStackDepth) value_stack_overflow();
  Value& slot = s.slot[s.depth];
  slot.type = v.type;
  slot.flags = static_cast<uint16_t>(v.flags & ~kValueOwned);
  value_copy_payload(slot, v);
  ++s.depth;
}

// Pushes a number without building a Value first.
inline void push_number(int16_t type, double x) {
  ValueStack& s = g_value_stack;
  if (s.depth >= kValueStackDepth) value_stack_overflow();
  Value& slot = s.slot[s.depth];
  slot.type = type;
  slot.flags = 0;
  value_set_number(slot, x);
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
extern bool g_candidate_mode;
inline void set_candidate_mode(bool on) { g_candidate_mode = on; }
inline bool candidate_mode() { return g_candidate_mode; }

// The real values 0.0 and 1.0.
inline Value zero_value() { return number_value(ValueType::Real, 0.0); }
inline Value one_value() { return number_value(ValueType::Real, 1.0); }
