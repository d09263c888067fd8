// round_half_away: rounds to a whole number, halves away from zero.
//
// std::round is exact: adding 0.5 and taking the floor would round
// 0.49999999999999994 up to 1 and odd numbers above 2^52 up to the next
// even one.
#include <cmath>

#include "values/operators.h"

double round_half_away(double x) { return std::round(x); }

