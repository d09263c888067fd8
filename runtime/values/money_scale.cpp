// money_scale: sets the money scale multiplier once at start-up.
//
// Negative factors are refused like any other unsupported factor: a
// multiplier below 1 would make every money amount 0 and every money-to-real
// conversion a division by zero.
#include "values/money_scale.h"

#include "values/value_env.h"
#include "values/value_text.h"

namespace money_scale_detail {
double g_money_multiplier = 1.0;
}

namespace {
constexpr double kMultipliers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
}

bool set_money_scale_factor(int k) {
  if (k < 0 || k > 6) return false;
  money_scale_detail::g_money_multiplier = kMultipliers[k];
  return true;
}

void apply_money_scale_factor(int k) {
  if (!set_money_scale_factor(k)) values_fatal("Scaling factor of %d not supported.", k);
}

void set_money_scale() { apply_money_scale_factor(country_money_scale()); }

