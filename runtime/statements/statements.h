// statements: the handlers of the statements the interpreter does not handle
// itself, one per source in this folder. Each reads its operands with
// next_word in the layout given in opcodes.h (which the load-time code check
// follows) and leaves the program counter at the next statement.
#pragma once

#include <cstdint>

struct Runtime;

void test_statement(Runtime& rt);                     // 4
void set_statement(Runtime& rt);                      // 5
void skip_statement(Runtime& rt);                     // 6
void print_statement(Runtime& rt);                    // 7
void break_at_statement(Runtime& rt, int16_t opcode); // 8 CHECK, 9 Break AT
void select_statement(Runtime& rt);                   // 10
void open_statement(Runtime& rt);                     // 20
void read_statement(Runtime& rt);                     // 21
void update_statement(Runtime& rt);                   // 22
void delete_statement(Runtime& rt);                   // 23
void insert_statement(Runtime& rt);                   // 24
void assign_statement(Runtime& rt, int16_t opcode);   // 51, 52

// Stops the run for a statement whose handler is not built yet.
[[noreturn]] void statement_not_supported(const char* statement);
