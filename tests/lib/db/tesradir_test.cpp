// Tests of the library directory paths: TESRA set, unset or empty, with and
// without a trailing /, and the name joined with exactly one /.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "db/db.h"

namespace {

struct Case {
  const char* tesra;  // nullptr: unset
  const char* name;   // nullptr: the directory alone
  const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.tesra ? c.tesra : "(unset)") << " + " << (c.name ? c.name : "(none)");
}

const Case kCases[] = {
    {nullptr, "dbase", "/tesra/lib/dbase"},
    {"", "dbase", "/tesra/lib/dbase"},
    {"/usr/lib/x/", "dbase", "/usr/lib/x/dbase"},
    {"/usr/lib/x", "dbase", "/usr/lib/x/dbase"},
    {"/usr/lib/x", "/dbase", "/usr/lib/x/dbase"},
    {"/usr/lib/x", nullptr, "/usr/lib/x"},
    {nullptr, nullptr, "/tesra/lib"},
    {"rel", "zarconf", "rel/zarconf"},
};

class TesradirTest : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    unsetenv("TESRA");
    tesradir_reset();
  }
};

TEST_P(TesradirTest, JoinsTheLibraryDirectoryAndTheName) {
  const Case& c = GetParam();
  if (c.tesra != nullptr) {
    setenv("TESRA", c.tesra, 1);
  } else {
    unsetenv("TESRA");
  }
  tesradir_reset();
  EXPECT_STREQ(tesradir(c.name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, TesradirTest, ::testing::ValuesIn(kCases));

TEST(Tesradir, ReadsTheEnvironmentOnlyOnce) {
  setenv("TESRA", "/first", 1);
  tesradir_reset();
  EXPECT_STREQ(tesradir("dbase"), "/first/dbase");
  setenv("TESRA", "/second", 1);
  EXPECT_STREQ(tesradir("dbase"), "/first/dbase");
  unsetenv("TESRA");
  tesradir_reset();
}

}  // namespace
