#include "complex_power.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "test_system.hpp"  // the system's, as CMake chooses

namespace {

using cpower::complex_power;
using cpower::integer_power;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
const double kPayloadNaN = std::bit_cast<double>(std::uint64_t{0x7FF8'0000'0012'3456});
const double kSignallingNaN = std::bit_cast<double>(std::uint64_t{0x7FF4'0000'0000'0789});
// The same NaN once arithmetic has quieted it: the payload stays.
const double kQuietedNaN = std::bit_cast<double>(std::uint64_t{0x7FFC'0000'0000'0789});

std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// What a part of the result must be.
struct Expected {
  enum Kind : std::uint8_t { exactly, near, residue, not_a_number } kind;
  double value;
};
Expected exactly(double value) { return {Expected::exactly, value}; }
Expected near(double value) { return {Expected::near, value}; }
const Expected kResidue{Expected::residue, 0.0};  // tiny but not zero
const Expected kNotANumber{Expected::not_a_number, kNaN};

// `tolerance` is for near and residue: the error allowed in either part.
void expect_part(const char* name, double actual, const Expected& expected, double tolerance) {
  SCOPED_TRACE(name);
  switch (expected.kind) {
    case Expected::exactly:  // to the bit: the sign of a zero or infinity counts
      EXPECT_EQ(bits_of(actual), bits_of(expected.value)) << actual << " vs " << expected.value;
      break;
    case Expected::near:
      EXPECT_NEAR(actual, expected.value, tolerance);
      break;
    case Expected::residue:
      EXPECT_NE(actual, 0.0);
      EXPECT_LE(std::abs(actual), tolerance);
      break;
    case Expected::not_a_number:
      EXPECT_TRUE(std::isnan(actual)) << actual;
      break;
  }
}

struct PowerCase {
  double x;
  double y;
  std::int32_t n;
  Expected X;
  Expected Y;
};

// Normwise, as the accuracy measurement counts errors: k |n| units of
// 2^-53 |z^n| (about an ulp of the result's modulus), so that the last
// bits of another correct libm's atan2, cos and sin pass too. The angle
// n*phi carries |n| times the error of phi.
double tolerance_of(const PowerCase& c) {
  constexpr double kUnitsPerPower = 8;
  const double modulus = std::pow(std::hypot(c.x, c.y), static_cast<double>(c.n));
  return kUnitsPerPower * std::max(1.0, std::abs(static_cast<double>(c.n))) * 0x1p-53 * modulus;
}

TEST(ComplexPower, MatchesTheTable) {
  const PowerCase cases[] = {
      {3, 4, 2, near(-7), near(24)},
      {3, 4, -1, near(0.12), near(-0.16)},
      {0, 1, 3, kResidue, near(-1)},
      {1, 1, 2, kResidue, near(2)},  // no cleaning of residues
      {-1, 0, 1, exactly(-1), kResidue},
      // n = 0 gives exactly 1 and a zero with the sign of phi.
      {3, 4, 0, exactly(1), exactly(0.0)},
      {3, -4, 0, exactly(1), exactly(-0.0)},
      {5, -0.0, 0, exactly(1), exactly(-0.0)},
      {0, 0, 0, exactly(1), exactly(0.0)},
      // Zero to a positive power, and to a negative one: R = inf, Phi = 0.
      {0, 0, 3, exactly(0.0), exactly(0.0)},
      {0, 0, -1, exactly(kInf), kNotANumber},
      // The modulus is a scaled hypotenuse: no false underflow or overflow.
      {1e-170, 0, -1, near(1e170), exactly(-0.0)},
      {1e-170, 0, 1, near(1e-170), exactly(0.0)},
      {1e200, 0, 1, near(1e200), exactly(0.0)},
      {3e200, 4e200, 1, near(3e200), near(4e200)},
      // The power itself leaves the range.
      {2, 0, 1024, exactly(kInf), kNotANumber},
      {1.5, 0, kMinInt, exactly(0.0), exactly(-0.0)},
      {1, 0, kMinInt, exactly(1), exactly(-0.0)},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << " + " << c.y << "i)^" << c.n);
    const auto [X, Y] = complex_power(c.x, c.y, c.n);
    expect_part("X", X, c.X, tolerance_of(c));
    expect_part("Y", Y, c.Y, tolerance_of(c));
  }
}

TEST(IntegerPower, MatchesTheTableToTheBit) {
  struct Case {
    double base;
    std::int32_t n;
    double expected;
  };
  const Case cases[] = {
      {2, 10, 1024},
      {2, -3, 0.125},
      {0.5, -3, 8},
      {-2, 3, -8},
      {-2, 4, 16},
      {3, 1, 3},
      // Exponent 0 gives exactly 1 for every base.
      {0, 0, 1},
      {kInf, 0, 1},
      {kNaN, 0, 1},
      // A zero base with a negative exponent: 1/0.
      {0, -1, kInf},
      {-0.0, -1, -kInf},
      // Overflow, and its reciprocal, which is 0 even where 2^-1024 would be
      // a subnormal number.
      {2, 1024, kInf},
      {2, -1024, 0.0},
      {-2, 1025, -kInf},
      {-2, -1025, -0.0},
      // The most negative int is the exponent 2^31, like any other value.
      {1.5, kMinInt, 0.0},
      {1, kMinInt, 1},
      {-1, kMinInt, 1},
      {-1, std::numeric_limits<std::int32_t>::max(), -1},
      {0.5, kMinInt, kInf},
      // n = 1 takes the base as it is, with no multiplication at all.
      {kPayloadNaN, 1, kPayloadNaN},
      {kSignallingNaN, 1, kSignallingNaN},
      {-kPayloadNaN, 1, -kPayloadNaN},
      {kPayloadNaN, 0, 1},
      // Through the squarings and the products (n = 5 = 101b, and the 1 that
      // n = 4 = 100b starts from), a NaN keeps its payload and its sign, and
      // comes out quiet; the reciprocal of a negative n keeps them too. A
      // zero keeps its sign.
      {kPayloadNaN, 4, kPayloadNaN},
      {kPayloadNaN, 5, kPayloadNaN},
      {-kPayloadNaN, 5, -kPayloadNaN},
      {kSignallingNaN, 5, kQuietedNaN},
      {kSignallingNaN, -5, kQuietedNaN},
      {-kPayloadNaN, -4, -kPayloadNaN},
      {-0.0, 3, -0.0},
      {-0.0, 4, 0.0},
      {-0.0, 5, -0.0},
      {-0.0, -4, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << "^" << c.n);
    const double power = integer_power(c.base, c.n);
    EXPECT_TRUE(cpower::test_system::same_result(power, c.expected))
        << std::hexfloat << power << " " << bits_of(power);
  }
}

TEST(IntegerPower, AgreesWithRepeatedMultiplicationOnExactPowers) {
  // Powers of 3 up to 3^33 are exact in a double, so any order of the
  // multiplications must give the same bits.
  double product = 1;
  for (std::int32_t n = 0; n <= 33; ++n) {
    EXPECT_EQ(integer_power(3, n), product) << n;
    EXPECT_EQ(integer_power(1.0 / 4, -n), std::ldexp(1.0, 2 * n)) << n;
    product *= 3;
  }
}

}  // namespace
