// Tests of the error record: pending flag, name cutting, message texts.
#include "err/derror.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DErrorTest, PendingFlagDropsOnFirstDerrorButTextStays) {
  derror();
  dseterr(derr::kFileFull);
  EXPECT_EQ(derror(), 1012);
  EXPECT_EQ(derror(), 0);
  EXPECT_STREQ(derrmsg(), "file full");
  EXPECT_STREQ(derrmsg(), "file full");
}

}  // namespace
