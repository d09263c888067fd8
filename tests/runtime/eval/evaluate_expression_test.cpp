// The evaluator's loop: constants and operators on the ValueStack, the
// trace line of every code, comparisons, rounding, dates and times, and the
// stops for a stack that would overflow or underflow.
#include "runtime/eval/eval_fixture.h"

#include <algorithm>
#include <cmath>

#include "eval/plain_arithmetic.h"
#include "opcodes.h"
#include "values/operators.h"

namespace {

// The end marker is a plain int16_t so that it can stand in a word list beside constant, string
// and variable indexes.
constexpr int16_t kEnd = 32;
// Expression words are int16_t, so the cast gives each code the type the braced lists need, with
// no narrowing.
constexpr int16_t W(Code c) { return static_cast<int16_t>(c); }

// Reads the slot just below depth, so at least one value must be on the stack; with depth 0 the
// index would be -1. Tests that cannot be sure of a result assert the depth first.
double top_number() { return value_number(g_value_stack.slot[g_value_stack.depth - 1]); }
int16_t top_type() { return g_value_stack.slot[g_value_stack.depth - 1].type; }

// Operands come before their operator: 3, 4 and 2 are pushed, Multiply turns 4 and 2 into 8, and
// Add turns 3 and 8 into 11. One value is left, and the trace lists the five codes in the order
// they ran.
TEST_F(EvalTest, ConstantsAndOperators) {
  int16_t c3 = builder_.constant(3), c4 = builder_.constant(4), c2 = builder_.constant(2);
  int e = builder_.expression({W(Code::Constant), c3, W(Code::Constant), c4, W(Code::Constant), c2,
                               W(Code::Multiply), W(Code::Add), kEnd});
  load();
  std::string trace = evaluate(e);
  ASSERT_EQ(value_stack_depth(), 1);
  EXPECT_EQ(top_type(), ValueType::Real);
  EXPECT_EQ(top_number(), 11.0);
  EXPECT_EQ(trace,
            "\t\t\tPush constant = 3\n"
            "\t\t\tPush constant = 4\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := TOS-1 * TOS\n"
            "\t\t\tTOS := TOS-1 + TOS\n");
  // Three constants take two words each, the two operators one each and the end marker one: 6 + 2
  // + 1 = 9.
  EXPECT_EQ(rt_.pc, e + 9);  // the end marker is consumed
}

// The trace setting changes only what is written: Negate still turns 1.5 into -1.5.
TEST_F(EvalTest, NothingIsTracedWithTraceOff) {
  int16_t c = builder_.constant(1.5);
  int e = builder_.expression({W(Code::Constant), c, W(Code::Negate), kEnd});
  load();
  EXPECT_EQ(evaluate(e, false), "");
  EXPECT_EQ(top_number(), -1.5);
}

TEST_F(EvalTest, EndMarkerAlonePushesNothing) {
  int e = builder_.expression({kEnd});
  // The word -1 ends an expression just as 32 does, and it too is stepped over, which the last
  // check on pc shows.
  int f = builder_.expression({-1});
  load();
  EXPECT_EQ(evaluate(e), "");
  EXPECT_EQ(value_stack_depth(), 0);
  EXPECT_EQ(evaluate(f), "");
  EXPECT_EQ(value_stack_depth(), 0);
  EXPECT_EQ(rt_.pc, f + 1);
}

// The operands are 7 and then 2, unequal so that a swapped pair would show: 7 - 2 is 5, but 2 - 7
// would be -5. Remainder gives 1, IntDivide drops the half of 3.5 to give 3, and Power gives 7
// squared, 49.
TEST_F(EvalTest, EveryOperatorHasItsTraceLine) {
  struct {
    Code code;
    const char* trace;
    double result;
  } cases[] = {
      {Code::Add, "TOS := TOS-1 + TOS", 9},
      {Code::Subtract, "TOS := TOS-1 - TOS", 5},
      {Code::Multiply, "TOS := TOS-1 * TOS", 14},
      {Code::Divide, "TOS := TOS-1 / TOS", 3.5},
      {Code::Remainder, "TOS := remainder (TOS-1 / TOS)", 1},
      {Code::IntDivide, "TOS := int (TOS-1 / TOS)", 3},
      {Code::Power, "TOS := TOS-1 ** TOS", 49},
      {Code::And, "TOS := TOS-1 && TOS", 1},
      {Code::Or, "TOS := TOS-1 !! TOS", 1},
      {Code::Less, "TOS := compare (TOS-1, TOS, <)", 0},
      {Code::LessEqual, "TOS := compare (TOS-1, TOS, <=)", 0},
      {Code::Greater, "TOS := compare (TOS-1, TOS, >)", 1},
      {Code::GreaterEqual, "TOS := compare (TOS-1, TOS, >=)", 1},
      {Code::Equal, "TOS := compare (TOS-1, TOS, =)", 0},
      {Code::NotEqual, "TOS := compare (TOS-1, TOS, !=)", 1},
  };
  int16_t c7 = builder_.constant(7), c2 = builder_.constant(2);
  // Start indexes are collected first because load() turns the builder's contents into one report.
  // An expression added after it would not be in the loaded code.
  std::vector<int> starts;
  for (const auto& c : cases)
    starts.push_back(builder_.expression({W(Code::Constant), c7, W(Code::Constant), c2, W(c.code), kEnd}));
  load();
  for (size_t i = 0; i < std::size(cases); ++i) {
    // evaluate() leaves its result on the stack, so without this the depth check below would fail
    // from the second case on.
    clear_value_stack();
    std::string trace = evaluate(starts[i]);
    EXPECT_EQ(trace, std::string("\t\t\tPush constant = 7\n\t\t\tPush constant = 2\n\t\t\t") + cases[i].trace + "\n");
    ASSERT_EQ(value_stack_depth(), 1);
    EXPECT_DOUBLE_EQ(top_number(), cases[i].result) << cases[i].trace;
    // The range test relies on the six comparison codes lying together from Less to NotEqual. And
    // and Or fall outside it, so their result type is not checked here.
    if (cases[i].code >= Code::Less && cases[i].code <= Code::NotEqual) {
      EXPECT_EQ(top_type(), ValueType::Boolean);
    }
  }
}

TEST_F(EvalTest, ComparisonsOverThreeOrders) {
  const Code ops[] = {Code::Less, Code::LessEqual, Code::Greater, Code::GreaterEqual, Code::Equal, Code::NotEqual};
  // rows: 3 vs 4, 4 vs 4, 5 vs 4; columns in the order of ops
  const double expected[3][6] = {{1, 1, 0, 0, 0, 1}, {0, 1, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 1}};
  // The constant 4 is the right operand throughout and also the left operand of the middle row, so
  // equality is tested on one and the same table entry.
  int16_t c4 = builder_.constant(4);
  int16_t left[3] = {builder_.constant(3), c4, builder_.constant(5)};
  int starts[3][6];
  for (int r = 0; r < 3; ++r)
    for (int o = 0; o < 6; ++o)
      starts[r][o] = builder_.expression({W(Code::Constant), left[r], W(Code::Constant), c4, W(ops[o]), kEnd});
  load();
  for (int r = 0; r < 3; ++r)
    for (int o = 0; o < 6; ++o) {
      clear_value_stack();
      evaluate(starts[r][o], false);
      EXPECT_EQ(top_type(), ValueType::Boolean);
      EXPECT_EQ(top_number(), expected[r][o]) << "row " << r << " op " << o;
    }
}

TEST_F(EvalTest, StringsAndWildcards) {
  // The two equal texts are separate entries in the string table, so their equality must come from
  // the characters and not from a shared index.
  int16_t abc = builder_.string("ABC"), abc2 = builder_.string("ABC"), pat = builder_.string("ab*");
  int eq = builder_.expression({W(Code::String), abc, W(Code::String), abc2, W(Code::Equal), kEnd});
  // The pattern is the right operand. "ab*" matches "ABC", so letter case does not count and the
  // star stands for the remaining "C".
  int wild = builder_.expression({W(Code::String), abc, W(Code::String), pat, W(Code::Equal), kEnd});
  load();
  std::string trace = evaluate(eq);
  EXPECT_EQ(trace,
            "\t\t\tPush string = 'ABC'\n"
            "\t\t\tPush string = 'ABC'\n"
            "\t\t\tTOS := compare (TOS-1, TOS, =)\n");
  EXPECT_EQ(top_type(), ValueType::Boolean);
  EXPECT_EQ(top_number(), 1.0);
  clear_value_stack();
  evaluate(wild, false);
  EXPECT_EQ(top_number(), 1.0);
}

TEST_F(EvalTest, UnaryOperators) {
  int16_t c = builder_.constant(2.5), s = builder_.string("3.7"), z = builder_.string("0");
  int neg = builder_.expression({W(Code::Constant), c, W(Code::Negate), kEnd});
  // Negating 2.5 first puts a negative half before Round. The expected -3 shows that halves go
  // away from zero; rounding upwards would give -2.
  int rnd = builder_.expression({W(Code::Constant), c, W(Code::Negate), W(Code::Round), kEnd});
  // Round accepts text: "3.7" is read as a number and becomes the Real value 4.
  int rnds = builder_.expression({W(Code::String), s, W(Code::Round), kEnd});
  // Not reads the text "0" as the number zero and gives 1. The result is typed Real, unlike a
  // comparison, which gives a Boolean.
  int nots = builder_.expression({W(Code::String), z, W(Code::Not), kEnd});
  load();
  EXPECT_EQ(evaluate(neg), "\t\t\tPush constant = 2.5\n\t\t\tTOS := - TOS\n");
  EXPECT_EQ(top_number(), -2.5);
  clear_value_stack();
  EXPECT_EQ(evaluate(rnd), "\t\t\tPush constant = 2.5\n\t\t\tTOS := - TOS\n\t\t\tTOS := ROUND (TOS)\n");
  EXPECT_EQ(top_number(), -3.0);
  clear_value_stack();
  evaluate(rnds);
  EXPECT_EQ(top_type(), ValueType::Real);
  // The slot held a string before Round, so its flags must be cleared along with the type. A
  // leftover flag would describe text that the number no longer has.
  EXPECT_EQ(g_value_stack.slot[0].flags, 0);
  EXPECT_EQ(top_number(), 4.0);
  clear_value_stack();
  EXPECT_EQ(evaluate(nots), "\t\t\tPush string = '0'\n\t\t\tTOS := NOT TOS\n");
  EXPECT_EQ(top_type(), ValueType::Real);
  EXPECT_EQ(top_number(), 1.0);
}

// The operator's text is written before the division and its newline after it, so the message
// lands between them. That is why the expected trace ends in two newlines: one closes the message,
// the other the operator line. The result is 0 and evaluation goes on.
TEST_F(EvalTest, DivisionByZeroLineSitsInsideTheOperatorLine) {
  int16_t c = builder_.constant(10), z = builder_.constant(0);
  int e = builder_.expression({W(Code::Constant), c, W(Code::Constant), z, W(Code::Divide), kEnd});
  load();
  EXPECT_EQ(evaluate(e),
            "\t\t\tPush constant = 10\n\t\t\tPush constant = 0\n"
            "\t\t\tTOS := TOS-1 / TOS\t\t\tDivision by zero.\n\n");
  EXPECT_EQ(top_number(), 0.0);
}

TEST_F(EvalTest, DatesAndTimes) {
  struct {
    // Pushed from left to right: month, day, year for MakeDate and hours, minutes, seconds for
    // MakeTime. The codes that take a value apart have a single operand.
    std::vector<double> operands;
    Code code;
    int16_t type;
    // A time is the seconds since midnight plus one, which leaves 0 for an invalid time: 0:00:00
    // is 1 and 23:59:59 is 86399 + 1 = 86400. Going back, 45062 is 45061 seconds, or 12:31:01. A
    // date that does not exist, such as February 30, is also 0, and the year 87 gives the same day
    // number as 1987.
    double result;
    const char* trace;
  } cases[] = {
      {{2, 30, 1990}, Code::MakeDate, ValueType::Date, 0, "TOS := date (TOS-2, TOS-1, TOS)"},
      {{12, 25, 87}, Code::MakeDate, ValueType::Date, 68659, "TOS := date (TOS-2, TOS-1, TOS)"},
      {{12, 25, 1987}, Code::MakeDate, ValueType::Date, 68659, "TOS := date (TOS-2, TOS-1, TOS)"},
      {{68659}, Code::Year, ValueType::Integer, 1987, "TOS := year (TOS)"},
      {{68659}, Code::Month, ValueType::Integer, 12, "TOS := month (TOS)"},
      {{68659}, Code::Day, ValueType::Integer, 25, "TOS := day (TOS)"},
      {{0}, Code::Year, ValueType::Integer, 0, "TOS := year (TOS)"},
      {{24, 0, 0}, Code::MakeTime, ValueType::Time, 0, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{0, 0, 0}, Code::MakeTime, ValueType::Time, 1, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{23, 59, 59}, Code::MakeTime, ValueType::Time, 86400, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{12, 60, 0}, Code::MakeTime, ValueType::Time, 0, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{12, 30, 60}, Code::MakeTime, ValueType::Time, 0, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{12, 30, -1}, Code::MakeTime, ValueType::Time, 0, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{12, -1, 0}, Code::MakeTime, ValueType::Time, 0, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{-1, 0, 0}, Code::MakeTime, ValueType::Time, 0, "TOS := time (TOS-2, TOS-1, TOS)"},
      {{45062}, Code::Hour, ValueType::Integer, 12, "TOS := hour (TOS)"},
      {{45062}, Code::Minute, ValueType::Integer, 31, "TOS := minute (TOS)"},
      {{45062}, Code::Second, ValueType::Integer, 1, "TOS := second (TOS)"},
      {{0}, Code::Hour, ValueType::Integer, 0, "TOS := hour (TOS)"},
      {{86401}, Code::Minute, ValueType::Integer, 0, "TOS := minute (TOS)"},
  };
  std::vector<int> starts;
  for (const auto& c : cases) {
    std::vector<int16_t> words;
    for (double x : c.operands) {
      words.push_back(W(Code::Constant));
      words.push_back(builder_.constant(x));
    }
    words.push_back(W(c.code));
    words.push_back(kEnd);
    starts.push_back(builder_.expression(words));
  }
  load();
  for (size_t i = 0; i < std::size(cases); ++i) {
    clear_value_stack();
    std::string trace = evaluate(starts[i]);
    // Stops the test when the operands were not reduced to one value, since the checks below read
    // the top slot.
    ASSERT_EQ(value_stack_depth(), 1) << i;
    EXPECT_EQ(top_type(), cases[i].type) << i;
    EXPECT_EQ(top_number(), cases[i].result) << i;
    // Each trace line starts with three tabs, so the last such run begins the line of the code
    // under test. The lines for the pushed operands before it are left unchecked.
    std::string last = trace.substr(trace.rfind("\t\t\t"));
    EXPECT_EQ(last, std::string("\t\t\t") + cases[i].trace + "\n") << i;
  }
}

TEST_F(EvalTest, UnknownCodeIsTracedAndIgnored) {
  int16_t c = builder_.constant(1);
  // Code 33 takes nothing from the stack and no further words, so the evaluator goes on to the end
  // marker and the constant stays as the result.
  int e = builder_.expression({W(Code::Constant), c, 33, kEnd});
  load();
  EXPECT_EQ(evaluate(e), "\t\t\tPush constant = 1\n\t\t\tBad operand: 33\n");
  EXPECT_EQ(value_stack_depth(), 1);
  clear_value_stack();
  // The complaint about the unknown code belongs to the trace; with tracing off the code is passed
  // over in silence.
  EXPECT_EQ(evaluate(e, false), "");
}

// The one list of the operators that the evaluator and the quick operands
// make of two values through arithmetic_fast or apply_operator: no
// comparison, no one-value operator and no other code is among them.
TEST(ArithmeticOperators, AreTheArithmeticOnesAndAndOr) {
  const int16_t listed[] = {kOpAdd,       kOpSubtract, kOpMultiply, kOpDivide, kOpRemainder,
                            kOpIntDivide, kOpPower,    kOpAnd,      kOpOr};
  // The range starts below zero because -1 can occur as a code word, and it runs well past the
  // listed operators so that a stray match among higher codes is caught too.
  for (int code = -2; code < 1000; ++code) {
    const bool in_list = std::find(std::begin(listed), std::end(listed), code) != std::end(listed);
    EXPECT_EQ(is_arithmetic_operator(static_cast<int16_t>(code)), in_list) << code;
  }
  // W is needed for the last two because a braced list in a range-for must have one element type,
  // here int16_t.
  for (int16_t code : {kOpNegate, kOpNot, kOpRound, kOpLess, kOpEqual, kOpNotEqual, W(Code::Constant), W(Code::End)})
    EXPECT_FALSE(is_arithmetic_operator(code)) << code;
}

using EvalDeathTest = EvalTest;

// The suite name ends in DeathTest, which makes GoogleTest run it ahead of the ordinary suites.
// The limit is tested on both sides: 25 constants fit, and the 26th ends the program with exit
// code 1.
TEST_F(EvalDeathTest, DeeperThan25ValuesIsAStackOverflow) {
  int16_t c = builder_.constant(1);
  std::vector<int16_t> words;
  for (int i = 0; i < 25; ++i) words.insert(words.end(), {W(Code::Constant), c});
  // The end marker goes on a copy, because the list itself is extended with a 26th constant for
  // the second expression.
  int full = builder_.expression([&] { auto w = words; w.push_back(kEnd); return w; }());
  words.insert(words.end(), {W(Code::Constant), c, kEnd});
  int over = builder_.expression(words);
  load();
  evaluate(full, false);
  EXPECT_EQ(value_stack_depth(), 25);  // 25 values fit
  clear_value_stack();
  // EXPECT_EXIT runs the statement in a child process and matches that process's error output. So
  // evaluate_raw is used: it does not capture the output, and it turns tracing off, since trace
  // lines before the message would break the anchored pattern.
  EXPECT_EXIT(evaluate_raw(over), testing::ExitedWithCode(1), "^zar: expression stack overflow\n$");
}

TEST_F(EvalDeathTest, OperatorsWithoutOperandsAreAStackUnderflow) {
  int16_t c = builder_.constant(1);
  // Each expression is one operand short: one value for Add, none for Not, two for MakeDate and
  // one for Equal.
  int binary = builder_.expression({W(Code::Constant), c, W(Code::Add), kEnd});
  int unary = builder_.expression({W(Code::Not), kEnd});
  int date = builder_.expression({W(Code::Constant), c, W(Code::Constant), c, W(Code::MakeDate), kEnd});
  int compare = builder_.expression({W(Code::Constant), c, W(Code::Equal), kEnd});
  load();
  for (int e : {binary, unary, date, compare}) {
    clear_value_stack();
    EXPECT_EXIT(evaluate_raw(e), testing::ExitedWithCode(1), "^zar: expression stack underflow\n$");
  }
  clear_value_stack();
  // Popping from an empty stack directly, without the evaluator, stops with the same message and
  // exit code.
  EXPECT_EXIT(pop_value(), testing::ExitedWithCode(1), "^zar: expression stack underflow\n$");
}

TEST_F(EvalTest, KeyedLookupOnAFileWithoutKeysLeavesTheKey) {
  // The entry refers to file 0 before that file is added. This works because the builder writes
  // its tables only when load() asks for the bytes.
  int16_t v = builder_.var({"x", 0, 0, ValueType::Real, 8, 1});
  int16_t c = builder_.constant(5);
  builder_.file("_varf");
  // The failed lookup consumes the Variable code and its index: the trace shows no push for them,
  // and the key 5 is still the only value on the stack.
  int e = builder_.expression({W(Code::Constant), c, W(Code::Lookup), W(Code::Variable), v, kEnd});
  int bad = builder_.expression({W(Code::Constant), c, W(Code::Lookup), 7, kEnd});
  load();
  EXPECT_EQ(evaluate(e),
            "\t\t\tPush constant = 5\n\t\t\tKeyed lookup on file `_varf'\n\t\t\tInvalid indirect lookup\n\n");
  ASSERT_EQ(value_stack_depth(), 1);
  EXPECT_EQ(top_number(), 5);
  clear_value_stack();
  // A kind that is neither a field nor an element leaves the words after it
  // to the evaluator.
  EXPECT_EQ(evaluate(bad), "\t\t\tPush constant = 5\n\t\t\tInvalid code: 7\n\n");
  EXPECT_EQ(value_stack_depth(), 1);
}

}  // namespace

namespace {

// The evaluator's shortcuts for plain numbers give what apply_operator
// gives, for every operator and every pair of operand types.
TEST_F(EvalTest, ShortcutsAgreeWithApplyOperator) {
  const Code ops[] = {Code::Add, Code::Subtract, Code::Multiply, Code::Divide, Code::Remainder,
                      Code::IntDivide, Code::Power, Code::And, Code::Or, Code::Less, Code::LessEqual,
                      Code::Greater, Code::GreaterEqual, Code::Equal, Code::NotEqual};
  const int16_t types[] = {ValueType::None, ValueType::Integer, ValueType::Real, ValueType::Date,
                           ValueType::Money, ValueType::Boolean, ValueType::Time, ValueType::LongInteger};
  // Zero also serves as a divisor, and -2.5 brings in both a sign and a fraction, the cases where
  // a shortcut could most easily differ.
  const double numbers[] = {0, 3, -2.5, 7};
  // Variables are used instead of constants because their slots can be given a new type and value
  // before each evaluation. One loaded report then serves the 15 * 8 * 8 * 4 * 4 = 15360
  // combinations.
  int16_t x = builder_.var({"x", 0, 0, ValueType::Real, 8, 1});
  int16_t y = builder_.var({"y", 0, 0, ValueType::Real, 8, 1});
  builder_.file("_varf");
  std::vector<int> starts;
  for (Code op : ops) starts.push_back(builder_.expression({W(Code::Variable), x, W(Code::Variable), y, W(op), kEnd}));
  load();
  rt_.var_file = 0;
  for (size_t o = 0; o < std::size(ops); ++o)
    for (int16_t tx : types)
      for (int16_t ty : types)
        for (double a : numbers)
          for (double b : numbers) {
            *rt_.image.vars[x].value = number_value(tx, a);
            *rt_.image.vars[y].value = number_value(ty, b);
            clear_value_stack();
            evaluate_raw(starts[o]);
            ASSERT_EQ(value_stack_depth(), 1);
            Value got = g_value_stack.slot[0];

            // The operands are built afresh because apply_operator leaves its result in the left
            // one.
            Value left = number_value(tx, a), right = number_value(ty, b);
            const int16_t op = static_cast<int16_t>(ops[o]);
            apply_operator(op, left, right);
            // For a comparison apply_operator leaves an order in left, below, equal to or above
            // zero, while the evaluator leaves a truth value. The order is turned into a Boolean
            // before the two are compared: for 3 and 7 it is negative, so Less gives 1 and Greater
            // gives 0.
            if (ops[o] >= Code::Less && ops[o] <= Code::NotEqual) {
              const int c = static_cast<int>(value_number(left));
              const bool holds = op == kOpLess ? c < 0 : op == kOpLessEqual ? c <= 0 : op == kOpGreater ? c > 0
                               : op == kOpGreaterEqual ? c >= 0 : op == kOpEqual ? c == 0 : c != 0;
              left = number_value(ValueType::Boolean, holds ? 1.0 : 0.0);
            }
            const double g = value_number(got), e = value_number(left);
            // NaN is not equal to itself, so two NaN results need the separate test to count as
            // the same.
            const bool same = got.type == left.type && (g == e || (std::isnan(g) && std::isnan(e)));
            if (!same) {
              // ADD_FAILURE lets the loops go on, so one run reports each combination that
              // differs, with its operator, types and values.
              ADD_FAILURE() << "op " << op << " types " << tx << "," << ty << " values " << a << "," << b
                            << ": evaluator " << got.type << " " << g << ", apply_operator " << left.type << " " << e;
            }
          }
}

}  // namespace
