// Raising a complex number to a signed integer power through its polar form.
//
// A pure computation: no input or output, no state, no allocation, no
// failure. Out-of-range cases give infinities or NaN in the result, as IEEE
// 754 arithmetic does with its exceptions masked.
#pragma once

#include <cstdint>
#include <utility>

namespace cpower {

// Returns (X, Y), the real and imaginary parts of (x + iy)^n.
std::pair<double, double> complex_power(double x, double y, std::int32_t n);

// Returns base^n by binary powering; exactly 1 for n == 0 whatever the base.
double integer_power(double base, std::int32_t n);

}  // namespace cpower
