// subenv: environment references in path names and the 198-character limit.
#include "subenv.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Subenv, ExpandsReferences) {
  setenv("HOME", "C:\\DATA", 1);
  setenv("A1", "xy", 1);
  unsetenv("UNSET");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$HOME\\cust", "C:\\DATA\\cust"},
      {"${HOME}\\cust", "C:\\DATA\\cust"},
      {"$UNSET\\cust", "\\cust"},
      {"/plain/path", "/plain/path"},
      {"$-x", "-x"},            // the empty name is not set: only the $ goes
      {"$", ""},
      {"${HOME", "C:\\DATA"},   // no closing brace: nothing more is skipped
      {"${HOME}}", "C:\\DATA}"},
      {"${HOME}x", "C:\\DATAx"},
      {"$A1_b", "xy_b"},        // names are letters and digits only
      {"$A1$A1", "xyxy"},
      {"{$A1}", "{xy}"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(subenv(c.in), c.out) << c.in;
}

TEST(Subenv, OutputStopsAt198Characters) {
  std::string long_input(250, 'a');
  EXPECT_EQ(subenv(long_input.c_str()), std::string(198, 'a'));
  setenv("LONGV", std::string(300, 'v').c_str(), 1);
  // "ab" costs 2, the reference 1: 195 characters of the value remain.
  EXPECT_EQ(subenv("ab$LONGV/tail"), "ab" + std::string(195, 'v'));
  std::string just(197, 'b');
  EXPECT_EQ(subenv((just + "$A1").c_str()), just);  // the reference uses the last unit
}

}  // namespace
