// money_scale: the money scale multiplier S (10 to the power of the
// country's scaling factor). Money payloads hold the amount times S.
#pragma once

namespace money_scale_detail {
extern double g_money_multiplier;
}

inline double money_scale() { return money_scale_detail::g_money_multiplier; }

// Reads the country's scaling factor and sets S. A factor outside 0 to 6
// writes "Scaling factor of %d not supported." and ends the run (status 1).
void set_money_scale();

// Sets S for factor k; false (S unchanged) when k is outside 0 to 6.
bool set_money_scale_factor(int k);

// Sets S for factor k, or ends the run with the scaling-factor message.
void apply_money_scale_factor(int k);

