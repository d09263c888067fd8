// operand_value: an operand of one constant, read in place, gives what the
// evaluator gives for it, and leaves the program counter and the value
// stack where the evaluator leaves them; other operands are evaluated.
#include "output/operand_value.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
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

}  // namespace
}  // namespace output_test
