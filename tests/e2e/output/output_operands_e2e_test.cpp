// Every operand and operator code of an expression, run by the real zar and
// checked on the text PRINT gives for its value (country 01).
#include <gtest/gtest.h>

#include "e2e_run.h"
#include "support/zar_run.h"

namespace output_e2e {
namespace {

TEST(OutputOperands, EveryCodePrintsItsValue) {
  const std::string date = "const 2 const 29 const 2000 date";   // month, day, year
  const std::string time = "const 13 const 45 const 30 time";    // hours, minutes, seconds
  struct Case { std::string expression; std::string text; } cases[] = {
      {"const 1.5", "1.5"},
      {"var n", "7"},
      {"elem arr (const 2)", "2.5"},
      {"str \"text\"", "text"},
      {"eof data", "no"},   // no read yet: the end-of-file state is not 1
      {"full data", "no"},
      {"error data", "0"},
      {"const 5 neg", "-5"},
      {"const 7 const 2 add", "9"},
      {"const 7 const 2 sub", "5"},
      {"const 7 const 2 mul", "14"},
      {"const 7 const 2 div", "3.5"},
      {"const 7 const 2 rem", "1"},
      {"const 7 const 2 idiv", "3"},
      {"const 2 const 10 pow", "1,024"},
      {"const 1 const 2 lt", "yes"},
      {"const 2 const 2 le", "yes"},
      {"const 1 const 2 gt", "no"},
      {"const 2 const 2 ge", "yes"},
      {"str \"a\" str \"a\" eq", "yes"},
      {"str \"a\" str \"b\" ne", "yes"},
      {"const 1 const 0 and", "0"},
      {"const 1 const 0 or", "1"},
      {"const 0 not", "1"},
      {date, "02/29/2000"},
      {date + " year", "2000"},
      {date + " month", "2"},
      {date + " day", "29"},
      {"const 2.5 round", "3"},
      {time, "13:45:30"},
      {time + " hour", "13"},
      {time + " minute", "45"},
      {time + " second", "30"},
  };
  std::string report =
      "file _parmf\nfile data path=\"$TMPDIR/data\"\nvar fld type=string len=8 esize=8\n"
      "file _varf\nvar n type=integer\nvar arr type=real elem=3 flags=a len=24 esize=8\n"
      "main:\n    assign n (const 7)\n    assignel arr (const 2) (const 2.5)\n";
  std::string expected = lines(3);
  for (const Case& c : cases) {
    report += "    print value (" + c.expression + ")\n    print nl\n";
    expected += c.text + "\n";
  }
  report += "    end\n";
  const int body = static_cast<int>(std::size(cases));
  RunResult r = run_zar(report, {"-l" + std::to_string(body + 6)}, {}, "", [](const std::string& dir) {
    EXPECT_EQ(make_data_file_in(dir, "data", "field fld string 8\n"), "");
  });
  // Body lines 4 to body + 3, then Lastline's page end and the bottom margin.
  EXPECT_EQ(r.out, expected + lines(3));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace output_e2e
