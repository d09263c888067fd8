// Tests of the error record before any error was ever recorded.
#include "err/derror.h"

#include <gtest/gtest.h>

namespace {

TEST(DErrorFreshTest, NothingPendingAndTextIsUnknown) {
  EXPECT_EQ(derror(), 0);
  EXPECT_STREQ(derrmsg(), "unknown");
  EXPECT_EQ(derror(), 0);
}

}  // namespace
