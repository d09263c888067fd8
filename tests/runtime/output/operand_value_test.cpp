// operand_value: an operand of one constant, read in place, gives what the
// evaluator gives for it, and leaves the program counter and the value
// stack where the evaluator leaves them; other operands are evaluated.
#include "output/operand_value.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "opcodes.h"
#include "runtime/eval/eval_fixture.h"

namespace output_test {
namespace {

constexpr uint32_t kSeed = 20261222;

constexpr int16_t W(Code c) { return static_cast<int16_t>(c); }

TEST_F(EvalTest, ConstantOperandsGiveWhatTheEvaluatorGives) {
  std::mt19937_64 rng(kSeed);
  std::vector<double> numbers = {0.0, -0.0, 1.0, -6.0, 255.0, 1e300, -HUGE_VAL, std::nan("")};
  for (int i = 0; i < 200; ++i) {
    uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    numbers.push_back(i % 2 ? x : static_cast<double>(static_cast<int64_t>(rng() % 2000) - 1000) / 4);
  }
  std::vector<int> starts;
  for (double x : numbers) starts.push_back(builder_.expression({W(Code::Constant), builder_.constant(x), W(Code::End)}));
  // Not one constant alone: evaluated as ever.
  const int sum = builder_.expression({W(Code::Constant), builder_.constant(2), W(Code::Constant), builder_.constant(3),
                                       W(Code::Add), W(Code::End)});
  load();
  for (size_t i = 0; i < numbers.size(); ++i) {
    evaluate_raw(starts[i]);
    const int pc_after = rt_.pc;
    const Value expected = pop_value();
    rt_.pc = starts[i];
    const Value got = operand_value(rt_);
    EXPECT_EQ(rt_.pc, pc_after) << "seed " << kSeed << " number " << i;
    EXPECT_EQ(value_stack_depth(), 0);
    EXPECT_EQ(got.type, expected.type);
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(std::memcmp(&got.payload, &expected.payload, sizeof got.payload), 0)
        << "seed " << kSeed << " number " << i << ": " << numbers[i];
  }
  rt_.pc = sum;
  const Value five = operand_value(rt_);
  EXPECT_EQ(five.type, ValueType::Real);
  EXPECT_EQ(value_number(five), 5.0);
}

// The quick way for the shapes assignments take (a variable alone; two
// numbers, each a variable or a constant, and one operator) against the
// evaluator's way, over every operator, the variables' types and values
// that matter, the end-of-file flag, and the shapes that must go the
// evaluator's way.
struct QuickCase {
  std::vector<int16_t> words;
  bool quick;  // expected to take the quick way
};

TEST_F(EvalTest, QuickOperandsGiveWhatTheEvaluatorGives) {
  builder_.file("d");
  builder_.file("_varf");
  struct Var {
    const char* name;
    uint16_t flags;
    int16_t type;
    int16_t esize;
    int16_t elements;
    double x;
  };
  const Var vars[] = {
      {"i", 0, ValueType::Integer, 2, 1, 7},        {"l", 0, ValueType::LongInteger, 4, 1, 123456},
      {"r", 0, ValueType::Real, 8, 1, -2.5},        {"m", 0, ValueType::Money, 8, 1, 1999},
      {"d", 0, ValueType::Date, 4, 1, 45000},       {"b", 0, ValueType::Boolean, 1, 1, 1},
      {"z", 0, ValueType::Integer, 2, 1, 0},        {"big", 0x0100, ValueType::Real, 8, 1, 1e300},
      {"c", 0, ValueType::Char, 6, 1, 0},           {"s", 0, ValueType::String, 0, 1, 0},
      {"t", kVarTotalReset, ValueType::Real, 8, 1, 4}, {"a", kVarArray, ValueType::Integer, 2, 3, 0},
  };
  std::vector<int16_t> v;
  for (const Var& x : vars) v.push_back(builder_.var({x.name, 1, x.flags, x.type, x.esize, x.elements}));
  const int16_t numbers[] = {0, 1, 2, 3, 4, 5, 6, 7};  // i l r m d b z big
  std::vector<int16_t> constants;
  for (double c : {0.0, 1.0, -3.0, 0.5, 1e20}) constants.push_back(builder_.constant(c));
  const int16_t ops[] = {W(Code::Add),       W(Code::Subtract), W(Code::Multiply), W(Code::Divide), W(Code::Remainder),
                         W(Code::IntDivide), W(Code::Power),    W(Code::And),      W(Code::Or)};
  const int16_t kEnd = W(Code::End), kVar = W(Code::Variable), kConst = W(Code::Constant);
  std::vector<QuickCase> cases;
  for (int16_t n : numbers) cases.push_back({{kVar, v[n], kEnd}, true});
  cases.push_back({{kVar, v[8], kEnd}, true});   // a char field: its text as the evaluator cuts it
  cases.push_back({{kVar, v[9], kCodeStop}, true});  // a string, ended by the other end code
  cases.push_back({{kVar, v[10], kEnd}, false});  // a total that resets
  cases.push_back({{kVar, v[11], kEnd}, false});  // a whole array
  for (int16_t op : ops) {
    for (int16_t a : numbers)
      for (int16_t b : numbers) cases.push_back({{kVar, v[a], kVar, v[b], op, kEnd}, true});
    for (int16_t a : numbers)
      for (int16_t c : constants) {
        cases.push_back({{kVar, v[a], kConst, c, op, kEnd}, true});
        cases.push_back({{kConst, c, kVar, v[a], op, kCodeStop}, true});
      }
    cases.push_back({{kConst, constants[1], kConst, constants[2], op, kEnd}, true});
    cases.push_back({{kVar, v[8], kConst, constants[1], op, kEnd}, false});  // texts: the evaluator
    cases.push_back({{kVar, v[10], kConst, constants[1], op, kEnd}, false});
  }
  cases.push_back({{W(Code::Eof), 0, kEnd}, true});
  cases.push_back({{W(Code::Eof), 1, kCodeStop}, true});
  cases.push_back({{W(Code::FileFull), 0, kEnd}, false});
  cases.push_back({{W(Code::Error), 0, kEnd}, false});
  cases.push_back({{W(Code::Eof), 0, W(Code::Not), kEnd}, false});
  cases.push_back({{kVar, v[0], kConst, constants[1], W(Code::Less), kEnd}, false});
  cases.push_back({{kVar, v[0], kConst, constants[1], W(Code::Add), kConst, constants[1], W(Code::Add), kEnd}, false});
  cases.push_back({{kVar, v[0], W(Code::Negate), kEnd}, false});
  cases.push_back({{W(Code::Element), v[11], kConst, constants[1], kEnd, kEnd}, false});
  std::vector<int> starts;
  for (const QuickCase& c : cases) starts.push_back(builder_.expression(c.words));
  load();
  rt_.var_file = 1;
  rt_.image.files[0].eof_state = 1;  // at its end; _varf not
  char field[] = {'A', 'B', ' ', 'C', ' ', ' ', 'X'};  // 6 characters, not terminated
  char text[] = "a string";
  for (size_t i = 0; i < std::size(vars); ++i) {
    Value& slot = *rt_.image.vars[v[i]].value;
    if (vars[i].type == ValueType::Char) {
      value_set_text(slot, field);
      slot.type = ValueType::Char;
    } else if (vars[i].type == ValueType::String) {
      slot = string_value(text, 0x0100);
    } else if (!(vars[i].flags & kVarArray)) {
      slot = number_value(vars[i].type, vars[i].x, vars[i].flags | (i % 2 ? kValueOwned : 0));
    }
  }
  auto text_of = [](const Value& x) { return is_text_type(x.type) && value_text(x) ? std::string(value_text(x)) : ""; };
  int quick = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    scratch_reset();
    evaluate_raw(starts[i]);
    const int pc_after = rt_.pc;
    Value expected = pop_value();
    const std::string expected_text = text_of(expected);
    const uint16_t expected_flags = expected.flags;
    scratch_reset();
    rt_.pc = starts[i];
    Value got{};
    const bool took = quick_operand(rt_, got);
    EXPECT_EQ(took, cases[i].quick) << "case " << i;
    if (!took) {
      EXPECT_EQ(rt_.pc, starts[i]) << "case " << i;  // nothing read
      continue;
    }
    ++quick;
    EXPECT_EQ(rt_.pc, pc_after) << "case " << i;
    EXPECT_EQ(value_stack_depth(), 0);
    EXPECT_EQ(got.type, expected.type) << "case " << i;
    EXPECT_EQ(got.flags, expected_flags) << "case " << i;
    if (is_text_type(got.type)) {
      EXPECT_EQ(text_of(got), expected_text) << "case " << i;
    } else {
      EXPECT_EQ(std::memcmp(&got.payload, &expected.payload, sizeof got.payload), 0)
          << "case " << i << ": " << value_number(got) << " against " << value_number(expected);
    }
    // The whole operand the same way too.
    rt_.pc = starts[i];
    const Value whole = operand_value(rt_);
    EXPECT_EQ(whole.type, got.type);
  }
  EXPECT_GT(quick, 1000);
  // While the trace is on, and in candidate-record mode, the evaluator.
  rt_.settings.trace = 1;
  rt_.pc = starts[0];
  Value got{};
  EXPECT_FALSE(quick_operand(rt_, got));
  rt_.settings.trace = 0;
  set_candidate_mode(true);
  EXPECT_FALSE(quick_operand(rt_, got));
  set_candidate_mode(false);
}

}  // namespace
}  // namespace output_test
