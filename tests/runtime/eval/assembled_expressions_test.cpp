// A report written in zasm text whose expressions use every operand code
// and every operator, assembled, loaded and checked by the loader, and
// evaluated statement by statement; the -d trace is compared whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval/value_stack.h"
#include "evaluate_expression.h"
#include "load_report.h"
#include "runtime.h"
#include "values/money_scale.h"
#include "values/scratch_text.h"
#include "values/value_access.h"
#include "values/value_env.h"
#include "values/value_heap.h"
#include "zasm.h"

namespace {

// Assembles a report of twelve SKIP statements, loads it into a Runtime and evaluates the
// expressions one after another. SetUp builds the image and the variable slots, the test then
// fills in variables and file states, and its loop steps rt_.pc from statement to statement. Each
// evaluation yields two results, the trace written to stderr and the values left on the stack,
// which are gathered and compared whole at the end. The value stack and the scratch text live
// outside the fixture, so they are cleared before the first statement and after each one.
const char* kReport = R"(
file orders path="orders"
var amount type=money len=8 esize=8
var code type=char len=6 esize=6
file _varf path=""
var count type=integer len=2 esize=2
var list type=real len=24 esize=8 elem=3 flags=a
var sum type=real len=8 esize=8 flags=t
file _parmf path=""
var $page type=integer len=2 esize=2
main:
    skip @1 (const 3 const 4 const 2 mul add)
    skip @2 (str "ABC" str "ab*" eq str "10" const 9 gt and)
    skip @3 (var count var amount add var code)
    skip @4 (elem list (const 2) elem list (const 7))
    skip @5 (eof orders full orders or error orders add)
    skip @6 (const 12 const 25 const 87 date year const 68659 month const 68659 day)
    skip @7 (const 13 const 5 const 59 time hour const 47160 minute const 47160 second)
    skip @8 (const 7 const 2 div const 7 const 2 rem const 7 const 2 idiv const 2 const 10 pow)
    skip @9 (const 7 const 2 sub neg const 0 not const 2.5 round)
    skip @10 (const 1 const 2 lt const 1 const 2 le const 1 const 2 ge const 1 const 2 ne)
    skip @11 (var sum var sum var list const 1 const 0 div 33)
    skip @12 (const 1 stop)
    end @13
)";

class AssembledExpressions : public testing::Test {
 protected:
  void SetUp() override {
    // Money is held as a whole number of hundredths from here on, which the amounts set and
    // expected below rely on.
    ASSERT_TRUE(set_money_scale_factor(2));
    scratch_reset();
    clear_value_stack();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(assemble_report(kReport, &bytes, &error)) << error;
    ASSERT_TRUE(load_report(bytes.data(), bytes.size(), "r.rpt", rt_.image, &error)) << error;
    // The slots must exist before the test stores numbers and texts through each variable's value
    // pointer.
    for (int i = 0; i < rt_.image.var_count; ++i) setup_variable_slots(rt_.image.vars[i]);
    // File indexes follow the order of the file lines in the report: orders is 0, _varf 1 and
    // _parmf 2.
    rt_.var_file = 1;
    rt_.parm_file = 2;
  }
  void TearDown() override {
    for (int i = 0; i < rt_.image.var_count; ++i) {
      value_release(rt_.image.vars[i].value);
      value_release(rt_.image.vars[i].other_value);
    }
    clear_value_stack();
    // This setting is not part of rt_, so it would outlast the fixture and reach later tests.
    values_set_settings_for_test(false, false);
  }
  VarSymbol& var(const char* name) {
    for (int i = 0; i < rt_.image.var_count; ++i)
      if (std::string(rt_.image.vars[i].name) == name) return rt_.image.vars[i];
    // An unknown name fails the test but still returns the first variable, because the function
    // has to return a valid reference.
    ADD_FAILURE() << name;
    return rt_.image.vars[0];
  }
  Runtime rt_;
};

// One line per statement: the values left on the stack, as the trace shows them.
std::string stack_text() {
  std::string s;
  // Goes from the bottom of the stack to the top, so the value pushed last stands last on the
  // line.
  for (int i = 0; i < value_stack_depth(); ++i) {
    const Value& v = g_value_stack.slot[i];
    s += (i ? " " : "") + std::to_string(v.type) + ":";
    if (is_text_type(v.type)) {
      s += value_as_text(v);
    } else {
      char number[32];
      // Prints the stored number without its money scale, so 17.34 shows as 1734; %g keeps six
      // significant digits, enough for the values here.
      std::snprintf(number, sizeof number, "%g", value_number(v));
      s += number;
    }
  }
  return s;
}

TEST_F(AssembledExpressions, EveryCodeOnTheTrace) {
  // Six bytes to match the len of code, padded with blanks; the trace and the stack both show it
  // as XY.
  char code_field[] = "XY    ";
  var("count").value->type = ValueType::Integer;
  value_set_number(*var("count").value, 5);
  // Statement 3 adds count to this: 5 becomes 500 hundredths, and 500 + 1234 leaves 1734 as money.
  value_set_number(*var("amount").value, 1234);  // 12.34
  value_set_text(*var("code").value, code_field);
  // Statement 11 pushes sum twice and gets 2.5, then 0: reading this variable, flagged t, resets
  // it. A further read placed earlier would change that result.
  value_set_number(*var("sum").value, 2.5);
  FileSymbol& orders = rt_.image.files[0];
  // With these states statement 5 computes (1 or 0) + 3 = 4; the three differ, so a mix-up between
  // them is likely to show.
  orders.eof_state = 1;
  orders.file_full = 0;
  orders.error = 3;

  rt_.settings.trace = 1;
  // Times are worth tracing: 13:05:59 is 13*3600 + 5*60 + 59 = 47159 seconds, and the constant
  // that gives minute 5 and second 59 in statement 7 is 47160, one more. In statement 6 the
  // two-digit year 87 comes back as 1987.
  std::string trace, stacks;
  rt_.pc = rt_.image.main_entry;
  while (rt_.image.code[rt_.pc] == 6) {  // each SKIP statement's expression
    trace += "[" + std::to_string(rt_.image.code[rt_.pc + 1]) + "]\n";
    // Steps over the opcode and the statement number. evaluate_expression must itself move pc past
    // the expression, as nothing else here brings the loop to the next statement.
    rt_.pc += 2;
    testing::internal::CaptureStderr();
    evaluate_expression(rt_);
    trace += testing::internal::GetCapturedStderr();
    // Read the stack before it is cleared; values left uncleared would turn up again in the next
    // statement's line. In statement 2 both comparisons must hold for the 1: "ABC" equals the
    // pattern "ab*" whatever the case, and the text "10" is greater than 9 as a number.
    stacks += stack_text() + "\n";
    clear_value_stack();
    scratch_reset();
  }
  // An expression read too short or too far would leave pc on some other word and end the loop
  // early.
  EXPECT_EQ(rt_.image.code[rt_.pc], 30);  // reached End of code

  // Errors are reported in the trace and evaluation goes on. Subscript 7 of the three-element
  // list, the whole array used as a value and 1 / 0 each leave a 0, while operand code 33 leaves
  // nothing, so statement 11 ends with four values: 2.5, 0, 0 and 0.
  EXPECT_EQ(trace,
            "[1]\n"
            "\t\t\tPush constant = 3\n"
            "\t\t\tPush constant = 4\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := TOS-1 * TOS\n"
            "\t\t\tTOS := TOS-1 + TOS\n"
            "[2]\n"
            "\t\t\tPush string = 'ABC'\n"
            "\t\t\tPush string = 'ab*'\n"
            "\t\t\tTOS := compare (TOS-1, TOS, =)\n"
            "\t\t\tPush string = '10'\n"
            "\t\t\tPush constant = 9\n"
            "\t\t\tTOS := compare (TOS-1, TOS, >)\n"
            "\t\t\tTOS := TOS-1 && TOS\n"
            "[3]\n"
            "\t\t\tPush variable: 2 count = 5\n"
            "\t\t\tPush variable: 0 amount = 12.34\n"
            "\t\t\tTOS := TOS-1 + TOS\n"
            "\t\t\tPush variable: 1 code = XY\n"
            "[4]\n"
            "\t\t\tPush array element: 3 list\n"
            "\t\t\tSubscript =\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tValue pushed = 0\n"
            "\n"
            "\t\t\tPush array element: 3 list\n"
            "\t\t\tSubscript =\n"
            "\t\t\tPush constant = 7\n"
            "zar: subscripting error on `list'\n"
            "\t\t\tValue pushed = 0\n"
            "\n"
            "[5]\n"
            "\t\t\tPush Eof on file: orders\n\n"
            "\t\t\tPush File-Full on file: orders\n\n"
            "\t\t\tTOS := TOS-1 !! TOS\n"
            "\t\t\tPush Error on file: orders\n\n"
            "\t\t\tTOS := TOS-1 + TOS\n"
            "[6]\n"
            "\t\t\tPush constant = 12\n"
            "\t\t\tPush constant = 25\n"
            "\t\t\tPush constant = 87\n"
            "\t\t\tTOS := date (TOS-2, TOS-1, TOS)\n"
            "\t\t\tTOS := year (TOS)\n"
            "\t\t\tPush constant = 68659\n"
            "\t\t\tTOS := month (TOS)\n"
            "\t\t\tPush constant = 68659\n"
            "\t\t\tTOS := day (TOS)\n"
            "[7]\n"
            "\t\t\tPush constant = 13\n"
            "\t\t\tPush constant = 5\n"
            "\t\t\tPush constant = 59\n"
            "\t\t\tTOS := time (TOS-2, TOS-1, TOS)\n"
            "\t\t\tTOS := hour (TOS)\n"
            "\t\t\tPush constant = 47160\n"
            "\t\t\tTOS := minute (TOS)\n"
            "\t\t\tPush constant = 47160\n"
            "\t\t\tTOS := second (TOS)\n"
            "[8]\n"
            "\t\t\tPush constant = 7\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := TOS-1 / TOS\n"
            "\t\t\tPush constant = 7\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := remainder (TOS-1 / TOS)\n"
            "\t\t\tPush constant = 7\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := int (TOS-1 / TOS)\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tPush constant = 10\n"
            "\t\t\tTOS := TOS-1 ** TOS\n"
            "[9]\n"
            "\t\t\tPush constant = 7\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := TOS-1 - TOS\n"
            "\t\t\tTOS := - TOS\n"
            "\t\t\tPush constant = 0\n"
            "\t\t\tTOS := NOT TOS\n"
            "\t\t\tPush constant = 2.5\n"
            "\t\t\tTOS := ROUND (TOS)\n"
            "[10]\n"
            "\t\t\tPush constant = 1\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := compare (TOS-1, TOS, <)\n"
            "\t\t\tPush constant = 1\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := compare (TOS-1, TOS, <=)\n"
            "\t\t\tPush constant = 1\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := compare (TOS-1, TOS, >=)\n"
            "\t\t\tPush constant = 1\n"
            "\t\t\tPush constant = 2\n"
            "\t\t\tTOS := compare (TOS-1, TOS, !=)\n"
            "[11]\n"
            "\t\t\tPush variable: 4 sum = 2.5\n"
            "\t\t\tPush variable: 4 sum = 0\n"
            "\t\t\tzar: can't reference entire array `list'\n"
            "\n"
            "\t\t\tPush constant = 1\n"
            "\t\t\tPush constant = 0\n"
            "\t\t\tTOS := TOS-1 / TOS\t\t\tDivision by zero.\n"
            "\n"
            "\t\t\tBad operand: 33\n"
            "[12]\n"
            "\t\t\tPush constant = 1\n");

  // type:value of what each expression left (2 integer, 3 real, 4 date,
  // 5 money, 6 boolean, 7 string, 8 time)
  EXPECT_EQ(stacks,
            "3:11\n"
            "3:1\n"          // and gives a real
            "5:1734 7:XY\n"  // integer + money is money (scaled); the char field a string
            "3:0 3:0\n"
            "3:4\n"          // (eof or full) + error
            "2:1987 2:12 2:25\n"
            "2:13 2:5 2:59\n"
            "3:3.5 3:1 3:3 3:1024\n"  // constants are reals: idiv of reals is real
            "3:-5 3:1 3:3\n"
            "6:1 6:1 6:0 6:1\n"
            "3:2.5 3:0 3:0 3:0\n"
            "3:1\n");
}

}  // namespace
