// The floor of a whole run: reads x, y and n, computes, prints the result
// and pauses, as the calculator does, with nothing else: ASCII texts that
// need no conversion, the standard extractors, and a pause of the least
// work (bare_pause) found first on PATH.
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "complex_power.hpp"

int main() {
  double x = 0;
  double y = 0;
  std::int32_t n = 0;
  std::cout << "x = ";
  std::cin >> x;
  std::cout << "y = ";
  std::cin >> y;
  std::cout << "n = ";
  std::cin >> n;
  const auto [X, Y] = cpower::complex_power(x, y, n);
  std::cout << "X = " << X << "\nY = " << Y << '\n';
  [[maybe_unused]] const int ignored = std::system("pause");
  return 0;
}
