// interpreter: fetch, trace, dispatch. Control statements are handled in
// place; every other case calls the handler in its own source.
#include "interpreter.h"

#include "interrupt.h"
#include "messages.h"
#include "opcodes.h"
#include "statements/statements.h"
#include "values/scratch_text.h"

namespace {

long statements_left = -1;  // negative: no limit

int32_t pop_call(Runtime& rt) {
  if (rt.call_depth == 0) return kNoPosition;  // nothing below: the run ends
  return rt.call_stack[--rt.call_depth];
}

// Test, SET and SELECT leave their temporary texts behind; the text area is
// emptied after them here.
void after_text_statement(Runtime&) { scratch_reset(); }

// Whether the trace is on; read before each trace line, as a statement may
// turn it on or off. With it off, the trace's arguments are not even built.
inline bool tracing(const Runtime& rt) { return rt.settings.trace != 0; }

}  // namespace

void push_call(Runtime& rt, int32_t entry) {
  if (rt.call_depth >= kCallStackDepth) fatal("call stack overflow");
  rt.call_stack[rt.call_depth++] = entry;
}

void set_statement_limit(long statements) { statements_left = statements; }

bool statement_limit_set() { return statements_left >= 0; }

void run(Runtime& rt) {
  if (tracing(rt)) trace(rt, "Line\tInstr\tOperand\n");
  for (;;) {
    if (statements_left >= 0) {
      if (statements_left == 0) return;
      --statements_left;
    }
    stop_if_interrupted();  // between two statements no change is under way
    int16_t opcode = next_word(rt);
    int16_t line = next_word(rt);
    if (tracing(rt)) trace(rt, "%d\t", line);
    switch (static_cast<Op>(opcode)) {
      case Op::Goto: {
        int16_t target = next_word(rt);
        if (tracing(rt)) trace(rt, "GOTO\t%d\n", line_number(rt.image, target));
        jump(rt, target);
        break;
      }
      case Op::Call: {
        int16_t target = next_word(rt);
        if (tracing(rt)) trace(rt, "CALL\t%s\n", procedure_name(rt.image, target));
        push_call(rt, rt.pc);
        jump(rt, target);
        break;
      }
      case Op::Return: {
        if (tracing(rt)) trace(rt, "RETURN\n");
        int32_t entry = pop_call(rt);
        if (entry == kNoPosition) return;
        jump(rt, entry);
        break;
      }
      case Op::Test: test_statement(rt); after_text_statement(rt); break;
      case Op::Set: set_statement(rt); after_text_statement(rt); break;
      case Op::Skip: skip_statement(rt); break;
      case Op::Print: print_statement(rt); break;
      case Op::Check: break_at_statement(rt, opcode); break;
      case Op::BreakAt: break_at_statement(rt, opcode); break;
      case Op::Select: select_statement(rt); after_text_statement(rt); break;
      case Op::Open: open_statement(rt); break;
      case Op::Read: read_statement(rt); break;
      case Op::Update: update_statement(rt); break;
      case Op::Delete: delete_statement(rt); break;
      case Op::Insert: insert_statement(rt); break;
      case Op::EndOfCode:
        if (tracing(rt)) trace(rt, "End of code\n");
        return;
      case Op::Assign: assign_statement(rt, opcode); break;
      case Op::AssignElement: assign_statement(rt, opcode); break;
      default:
        // Not a statement: only the trace mentions it; the next word is read
        // as the next opcode. The opcode -1 ends the run.
        if (tracing(rt)) trace(rt, "Bad code: %d\n", opcode);
        if (opcode == kOpcodeStop) return;
        break;
    }
  }
}

void run_block(Runtime& rt, int32_t position) {
  if (position == kNoPosition) return;
  int saved = rt.pc;
  push_call(rt, kNoPosition);
  jump(rt, position);
  run(rt);
  rt.pc = saved;
}

void run_main(Runtime& rt) {
  push_call(rt, kNoPosition);
  jump(rt, rt.image.main_entry);
  run(rt);
}
