// Fixed tables of inputs for the measurements: seeded, so every run and
// every machine measures the same work.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace cpower::bench {

struct Input {
  double x;
  double y;
  std::int32_t n;
};

// From raw bits, not std:: distributions, whose output may change.
inline double unit(std::mt19937_64& random) {
  return static_cast<double>(random() >> 11U) * 0x1p-53;
}

// Numbers of modulus 1e-3 to 1e3 in every direction, powers -64 to 64.
inline std::vector<Input> small_powers(std::size_t count = 1024) {
  std::mt19937_64 random(20261222);
  std::vector<Input> inputs;
  inputs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double modulus = std::pow(10.0, 6 * unit(random) - 3);
    const double angle = (2 * unit(random) - 1) * std::numbers::pi;
    const auto n = static_cast<std::int32_t>(random() % 129) - 64;
    inputs.push_back({modulus * std::cos(angle), modulus * std::sin(angle), n});
  }
  return inputs;
}

// Powers anywhere in the 32 bits, each bit as random as the next, on
// numbers whose power stays between e^-20 and e^20: no square on the way
// leaves the normal range, where the processor would slow down for
// subnormal numbers rather than for the powering.
inline std::vector<Input> large_powers(std::size_t count = 1024) {
  std::mt19937_64 random(20261224);
  std::vector<Input> inputs;
  inputs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(random()));
    const double magnitude = std::max(1.0, std::abs(static_cast<double>(n)));
    const double modulus = std::exp((2 * unit(random) - 1) * 20 / magnitude);
    const double angle = (2 * unit(random) - 1) * std::numbers::pi;
    inputs.push_back({modulus * std::cos(angle), modulus * std::sin(angle), n});
  }
  return inputs;
}

}  // namespace cpower::bench
