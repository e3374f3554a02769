/*
 * Squares 3 + 4i through the library's header and prints -7 24, rounded to six digits.
 */
#include <complex_power.hpp>
#include <iostream>

int main() {
  auto [X, Y] = cpower::complex_power(3.0, 4.0, 2);
  std::cout << X << ' ' << Y << '\n';
  return 0;
}
