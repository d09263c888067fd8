// The value and evaluator tests expect the built-in country set 01 (money
// scale 2, "mm/dd/yy", "yes;no"), whatever COUNTRY the caller has set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "conv/conv.h"

namespace {

class Country01 : public testing::Environment {
 public:
  void SetUp() override {
    setenv("COUNTRY", "01", 1);
    conv::fcreset();
  }
};

testing::Environment* const kCountry01 = testing::AddGlobalTestEnvironment(new Country01);

}  // namespace
