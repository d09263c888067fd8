// The operand codes that read the report's tables: variables and fields
// (char fields become strings, totals reset after use, candidate-record
// mode), array elements with their warnings, and the file status flags.
#include "runtime/eval/eval_fixture.h"

#include "opcodes.h"
#include "values/array_values.h"

namespace {

constexpr int16_t kEnd = 32;
constexpr int16_t W(Code c) { return static_cast<int16_t>(c); }
// Flag bits of a VAR entry: kT marks a total that is reset once it has been read, kA marks an
// array.
constexpr uint16_t kT = 0x0004, kA = 0x0010;

// Returns a reference into the live stack, so it must be read before the stack is cleared or
// evaluated on again. It needs at least one value, or the index would be -1.
const Value& top() { return g_value_stack.slot[g_value_stack.depth - 1]; }

// Adds three FILE entries before a test adds its variables, so that the file number in a VarEntry
// decides whether it is a field, a report variable or a parameter.
class OperandTest : public EvalTest {
 protected:
  // FILE 0 is a data file, 1 the report variables, 2 the parameters.
  void SetUp() override {
    // The base set-up comes first because it clears the value stack and candidate mode, which
    // outlive a single test.
    EvalTest::SetUp();
    builder_.file("orders");
    builder_.file("_varf");
    builder_.file("_parmf");
  }
  // Tests here call this in place of load(). The two indexes must match the order in which SetUp
  // added the files, as they tell report variables and parameters apart from fields.
  void load_with_files() {
    load();
    rt_.var_file = 1;
    rt_.parm_file = 2;
  }
};

TEST_F(OperandTest, PushVariableCopiesTheSlotWithoutOwnership) {
  int16_t v = builder_.var({"count", 1, 0x0100, ValueType::Integer, 2, 1});
  int e = builder_.expression({W(Code::Variable), v, kEnd});
  load_with_files();
  *rt_.image.vars[v].value = number_value(ValueType::Integer, 42, 0x0100 | kValueOwned);
  EXPECT_EQ(evaluate(e), "\t\t\tPush variable: 0 count = 42\n");
  EXPECT_EQ(top().type, ValueType::Integer);
  EXPECT_EQ(value_number(top()), 42.0);
  // The slot stays the only owner. If the pushed copy kept kValueOwned, both the stack and the
  // variable would claim the same storage.
  EXPECT_EQ(top().flags, 0x0100);  // owned cleared, other bits carried
}

TEST_F(OperandTest, CharFieldBecomesAStrippedString) {
  // The X lies just past the field, so it would appear in the result if the copy ran on to a
  // terminator instead of stopping at the entry's size of 5.
  char record[] = {'A', 'B', 'C', ' ', ' ', 'X'};  // field of 5 characters, not terminated
  int16_t v = builder_.var({"code", 0, 0, ValueType::Char, 5, 1});
  int e = builder_.expression({W(Code::Variable), v, kEnd});
  load_with_files();
  value_set_text(*rt_.image.vars[v].value, record);
  // The type is set after value_set_text so that the push surely meets a Char field, whatever type
  // that call leaves in the slot.
  rt_.image.vars[v].value->type = ValueType::Char;
  EXPECT_EQ(evaluate(e), "\t\t\tPush variable: 0 code = ABC\n");
  EXPECT_EQ(top().type, ValueType::String);
  EXPECT_STREQ(value_text(top()), "ABC");
  EXPECT_NE(value_text(top()), record);  // a copy in ScratchText
}

// Reading the variable twice in one expression shows that the reset happens at the push and not
// when the expression ends: the first push gives 7.5, the second already 0.
TEST_F(OperandTest, TotalThatResetsGivesItsValueThenZero) {
  int16_t v = builder_.var({"sum", 1, kT, ValueType::Real, 8, 1});
  int e = builder_.expression({W(Code::Variable), v, W(Code::Variable), v, kEnd});
  load_with_files();
  *rt_.image.vars[v].value = number_value(ValueType::Real, 7.5, kT);
  EXPECT_EQ(evaluate(e), "\t\t\tPush variable: 0 sum = 7.5\n\t\t\tPush variable: 0 sum = 0\n");
  ASSERT_EQ(value_stack_depth(), 2);
  EXPECT_EQ(value_number(g_value_stack.slot[0]), 7.5);
  EXPECT_EQ(value_number(g_value_stack.slot[1]), 0.0);
}

TEST_F(OperandTest, TextTotalKeepsThePushedText) {
  // This must be a writable array and not a literal, because the reset empties the text in place.
  char text[] = "abc";
  int16_t v = builder_.var({"label", 1, kT, ValueType::String, 4, 1});
  int e = builder_.expression({W(Code::Variable), v, kEnd});
  load_with_files();
  value_set_text(*rt_.image.vars[v].value, text);
  evaluate(e, false);
  // The push has to copy the text before the reset. A pushed pointer to the variable's own buffer
  // would now show an empty string.
  EXPECT_STREQ(value_text(top()), "abc");  // what was pushed
  EXPECT_STREQ(text, "");                   // the variable itself was reset
}

TEST_F(OperandTest, CandidateModeReadsTheRecordUnderTestForFieldsOnly) {
  int16_t field = builder_.var({"amount", 0, kT, ValueType::Real, 8, 1});
  int16_t var = builder_.var({"limit", 1, 0, ValueType::Real, 8, 1});
  int16_t parm = builder_.var({"$page", 2, 0, ValueType::Real, 8, 1});
  int e = builder_.expression({W(Code::Variable), field, W(Code::Variable), var, W(Code::Variable), parm, kEnd});
  load_with_files();
  // Each variable gets two distinct numbers, 10 + i in its current slot and 20 + i in the other,
  // so the result tells which slot was read.
  for (int i : {0, 1, 2}) {
    value_set_number(*rt_.image.vars[i].value, 10 + i);
    value_set_number(*rt_.image.vars[i].other_value, 20 + i);
  }
  set_candidate_mode(true);
  evaluate(e, false);
  EXPECT_EQ(value_number(g_value_stack.slot[0]), 20.0);  // field: record under test
  EXPECT_EQ(value_number(g_value_stack.slot[1]), 11.0);  // report variable: current
  EXPECT_EQ(value_number(g_value_stack.slot[2]), 12.0);  // parameter: current
  EXPECT_EQ(value_number(*rt_.image.vars[0].value), 10.0);  // no reset in candidate mode
  // Candidate mode is global state and not part of the fixture, so the test switches it off again
  // itself.
  set_candidate_mode(false);
}

TEST_F(OperandTest, EntireArrayIsAWarningAndZero) {
  int16_t v = builder_.var({"list", 1, kA, ValueType::Real, 8, 3});
  int e = builder_.expression({W(Code::Variable), v, kEnd});
  load_with_files();
  // The warning is written even with tracing off. A Real 0 is still pushed, so an operator that
  // follows finds its operand.
  EXPECT_EQ(evaluate(e, false), "zar: can't reference entire array `list'\n");
  EXPECT_EQ(top().type, ValueType::Real);
  EXPECT_EQ(value_number(top()), 0.0);
}

TEST_F(OperandTest, ArrayElements) {
  int16_t arr = builder_.var({"list", 1, kA, ValueType::Real, 8, 3});
  int16_t c2 = builder_.constant(2), c0 = builder_.constant(0), c4 = builder_.constant(4), c5 = builder_.constant(5);
  // The first end marker closes the subscript, the second the whole expression.
  int e2 = builder_.expression({W(Code::Element), arr, W(Code::Constant), c2, kEnd, kEnd});
  int e0 = builder_.expression({W(Code::Element), arr, W(Code::Constant), c0, kEnd, kEnd});
  int e4 = builder_.expression({W(Code::Element), arr, W(Code::Constant), c4, kEnd, kEnd});
  int e5 = builder_.expression({W(Code::Element), arr, W(Code::Constant), c5, kEnd, kEnd});
  load_with_files();
  VarSymbol& v = rt_.image.vars[arr];

  // never stored: real 0; with -v the undefined message names subscript - 1
  EXPECT_EQ(evaluate(e5, false, true), "zar: subscripting error on `list'\n");
  clear_value_stack();
  std::string undefined = evaluate(e2, false, true);
  EXPECT_EQ(undefined, "zar: `list[1]' is undefined");
  EXPECT_EQ(value_number(top()), 0.0);
  clear_value_stack();
  EXPECT_EQ(evaluate(e2, false, false), "");  // without -v: silent

  // store then fetch; out-of-range subscripts warn and give 0
  array_store(v, number_value(ValueType::Integer, 2), number_value(ValueType::Integer, 12), true);
  EXPECT_EQ(v.type, ValueType::Integer);  // the first value fixed the element type
  // The entry was declared Real with 8 bytes for each element; storing an Integer first changed it
  // to 2 bytes.
  EXPECT_EQ(v.esize, 2);
  clear_value_stack();
  EXPECT_EQ(evaluate(e2),
            "\t\t\tPush array element: 0 list\n"
            "\t\t\tSubscript =\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tValue pushed = 12\n"
            "\n");
  EXPECT_EQ(top().type, ValueType::Integer);
  EXPECT_EQ(value_number(top()), 12.0);
  // The element is pushed as a plain value: the array store keeps its ownership, and the copy is
  // not taken for an array itself.
  EXPECT_EQ(top().flags & (kValueOwned | kValueArray), 0);
  // Subscripts run from 1 to 3, so 0 and 4 are the nearest values outside on each side.
  for (int e : {e0, e4}) {
    clear_value_stack();
    EXPECT_EQ(evaluate(e, false), "zar: subscripting error on `list'\n");
    EXPECT_EQ(top().type, ValueType::Real);
    EXPECT_EQ(value_number(top()), 0.0);
  }
}

TEST_F(OperandTest, ElementOfAScalarIsNotAnArray) {
  int16_t v = builder_.var({"single", 1, 0, ValueType::Real, 8, 1});
  int16_t c = builder_.constant(1);
  int e = builder_.expression({W(Code::Element), v, W(Code::Constant), c, kEnd, kEnd});
  load_with_files();
  // The subscript is still evaluated and removed, and 0 takes the place of the element.
  EXPECT_EQ(evaluate(e, false), "zar: `single' is not an array\n");
  EXPECT_EQ(value_number(top()), 0.0);
}

TEST_F(OperandTest, NestedSubscripts) {
  int16_t arr = builder_.var({"list", 1, kA, ValueType::Real, 8, 3});
  int16_t c1 = builder_.constant(1);
  // list[list[1]] with list[1] = 3, list[3] = 9
  int e = builder_.expression(
      {W(Code::Element), arr, W(Code::Element), arr, W(Code::Constant), c1, kEnd, kEnd, kEnd});
  load_with_files();
  VarSymbol& v = rt_.image.vars[arr];
  array_store(v, number_value(ValueType::Integer, 1), number_value(ValueType::Real, 3), true);
  array_store(v, number_value(ValueType::Integer, 3), number_value(ValueType::Real, 9), true);
  evaluate(e, false);
  ASSERT_EQ(value_stack_depth(), 1);
  EXPECT_EQ(value_number(top()), 9.0);
  // Two Element pairs, one Constant pair and three end markers make 6 + 3 = 9 words.
  EXPECT_EQ(rt_.pc, e + 9);
}

TEST_F(OperandTest, ResettingArrayTotalZeroesTheElement) {
  int16_t arr = builder_.var({"sums", 1, kA | kT, ValueType::Real, 8, 2});
  int16_t c1 = builder_.constant(1);
  int e = builder_.expression({W(Code::Element), arr, W(Code::Constant), c1, kEnd, kEnd});
  load_with_files();
  VarSymbol& v = rt_.image.vars[arr];
  array_store(v, number_value(ValueType::Integer, 1), number_value(ValueType::Real, 5.5), true);
  evaluate(e, false);
  EXPECT_EQ(value_number(top()), 5.5);
  Value out{};
  // The element is fetched directly, without the evaluator, because another evaluation would
  // itself reset the total and could hide a missing first reset.
  array_fetch(v, number_value(ValueType::Integer, 1), out, true);
  EXPECT_EQ(value_number(out), 0.0);
}

TEST_F(OperandTest, FileStatusFlags) {
  // The word after each of these codes is a FILE index, here 0 for orders.
  int eof = builder_.expression({W(Code::Eof), 0, kEnd});
  int full = builder_.expression({W(Code::FileFull), 0, kEnd});
  int error = builder_.expression({W(Code::Error), 0, kEnd});
  load_with_files();
  FileSymbol& f = rt_.image.files[0];
  f.eof_state = 1;
  f.file_full = 1;
  f.error = 1012;
  EXPECT_EQ(evaluate(eof), "\t\t\tPush Eof on file: orders\n\n");
  EXPECT_EQ(top().type, ValueType::Boolean);
  EXPECT_EQ(value_number(top()), 1.0);
  EXPECT_EQ(evaluate(full), "\t\t\tPush File-Full on file: orders\n\n");
  EXPECT_EQ(value_number(top()), 1.0);
  EXPECT_EQ(evaluate(error), "\t\t\tPush Error on file: orders\n\n");
  EXPECT_EQ(top().type, ValueType::Integer);
  // Error pushes the stored number itself as an Integer, while Eof and File-Full give a Boolean.
  EXPECT_EQ(value_number(top()), 1012.0);
  clear_value_stack();
  f.eof_state = -1;  // before the first read
  f.file_full = 0;
  evaluate(eof, false);
  // The state -1 must read as false, so a test for any nonzero state would be wrong.
  EXPECT_EQ(value_number(top()), 0.0);
  evaluate(full, false);
  EXPECT_EQ(value_number(top()), 0.0);
}

// No constant is pushed here: 30 element codes are opened inside one another, followed by 31 end
// markers, one for each subscript and one for the expression. The overflow therefore comes from
// the nesting alone.
TEST_F(OperandTest, NestingDeeperThanTheStackStops) {
  int16_t arr = builder_.var({"list", 1, kA, ValueType::Real, 8, 3});
  std::vector<int16_t> words;
  for (int i = 0; i < 30; ++i) words.insert(words.end(), {W(Code::Element), arr});
  for (int i = 0; i < 31; ++i) words.push_back(kEnd);
  int e = builder_.expression(words);
  load_with_files();
  EXPECT_EXIT(evaluate_raw(e), testing::ExitedWithCode(1), "^zar: expression stack overflow\n$");
}

}  // namespace
