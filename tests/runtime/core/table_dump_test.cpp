// flag_letters and type_name as the table dump shows them.
#include "table_dump.h"

#include <gtest/gtest.h>

namespace {

// Letters follow the dump's own order, not that of the bits. Bit 0x0040 has no letter, so 0x07BF
// yields all ten, and out needs eleven bytes with the terminator.
TEST(TableDump, FlagLettersInDumpOrder) {
  struct Case {
    unsigned flags;
    const char* letters;
  } cases[] = {{0, ""},        {0x0604, "kit"}, {0x07BF, "bwukitrcam"}, {0x0040, ""},
               {0x0002, "b"},  {0x0100, "w"},   {0x0011, "ua"},         {0x00A8, "rcm"}};
  for (const Case& c : cases) {
    char out[11];
    flag_letters(c.flags, out);
    EXPECT_STREQ(out, c.letters) << c.flags;
  }
}

TEST(TableDump, TypeNames) {
  // Types 2 and 9 share a name; 0 and numbers outside 1 to 9 give an empty one.
  const char* names[] = {"", "char", "integer", "real", "date", "money", "boolean", "string", "time", "integer", ""};
  for (int t = 0; t <= 10; ++t) EXPECT_STREQ(type_name(t), names[t]) << t;
  EXPECT_STREQ(type_name(-1), "");
}

}  // namespace
