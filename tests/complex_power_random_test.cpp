// complex_power and integer_power against the plain method, bit for bit, on
// a million inputs: random bits (NaNs with payloads, infinities, subnormal
// numbers), the special values, and moduli whose powers stay in range;
// exponents anywhere in 32 bits, small ones, and the edges.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>

#include "complex_power.hpp"
#include "test_system.hpp"  // the system's, as CMake chooses

namespace {

// The plain method: a loop over the exponent's bits that multiplies where
// a bit is set, as a textbook writes it.
double plain_power(double base, std::int32_t n) {
  std::uint32_t m = n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  double power = (m & 1U) != 0 ? base : 1.0;
  double square = base;
  while ((m >>= 1U) != 0) {
    square *= square;
    if ((m & 1U) != 0) {
      power *= square;
    }
  }
  return n < 0 ? 1.0 / power : power;
}

std::pair<double, double> plain_complex_power(double x, double y, std::int32_t n) {
  const double phi = std::atan2(y, x);
  const double R = plain_power(std::hypot(x, y), n);
  const double Phi = static_cast<double>(n) * phi;
  return {R * std::cos(Phi), R * std::sin(Phi)};
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

const std::array kSpecialValues = {
    0.0,
    -0.0,
    kInf,
    -kInf,
    std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0012'3456}),  // quiet, a payload
    std::bit_cast<double>(std::uint64_t{0xFFF8'0000'0000'0001}),  // negative
    std::bit_cast<double>(std::uint64_t{0x7FF4'0000'0000'0789}),  // signalling
    std::numeric_limits<double>::denorm_min(),
    -0x1.8p-1060,
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    1.0,
    -1.0,
    0.5,
    2.0,
};
const std::array kSpecialPowers = {0,    1,       -1,      2,           -2,
                                   3,    kMinInt, kMaxInt, kMinInt + 1, kMaxInt - 1,
                                   1024, -1024,   1 << 30, -(1 << 30)};

class Inputs {
 public:
  double value() {
    switch (random_() % 4) {
      case 0:
        return std::bit_cast<double>(random_());  // anything at all
      case 1:
        return kSpecialValues.at(random_() % kSpecialValues.size());
      default:  // a modulus near 1 in any direction, some powers of it in range
        return std::ldexp((static_cast<double>(random_() >> 11U) * 0x1p-53) + 0.5,
                          static_cast<int>(random_() % 3) - 1) *
               ((random_() & 1U) != 0 ? -1 : 1);
    }
  }
  std::int32_t power() {
    switch (random_() % 3) {
      case 0:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(random_()));
      case 1:
        return kSpecialPowers.at(random_() % kSpecialPowers.size());
      default:
        return static_cast<std::int32_t>(random_() % 141) - 70;
    }
  }

 private:
  std::mt19937_64 random_{20261226};
};

TEST(ComplexPower, AgreesWithThePlainMethodToTheBit) {
  Inputs inputs;
  int differences = 0;
  for (int i = 0; i < 1'000'000 && differences < 10; ++i) {
    const double x = inputs.value();
    const double y = inputs.value();
    const std::int32_t n = inputs.power();
    const auto [X, Y] = cpower::complex_power(x, y, n);
    const auto [plain_X, plain_Y] = plain_complex_power(x, y, n);
    const double power = cpower::integer_power(x, n);
    const double plain = plain_power(x, n);
    using cpower::test_system::same_result;
    if (!same_result(X, plain_X) || !same_result(Y, plain_Y) || !same_result(power, plain)) {
      ++differences;
      ADD_FAILURE() << std::hexfloat << "(" << x << " + " << y << "i)^" << n << ": (" << X << ", "
                    << Y << ") against (" << plain_X << ", " << plain_Y << "); " << x << "^" << n
                    << ": " << power << " against " << plain;
    }
  }
}

}  // namespace
