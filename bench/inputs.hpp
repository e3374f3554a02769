// A fixed table of inputs for the measurements: seeded, so every run and
// every machine measures the same work.
#pragma once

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

// Numbers of modulus 1e-3 to 1e3 in every direction, powers -64 to 64.
inline std::vector<Input> fixed_inputs(std::size_t count = 1024) {
  std::mt19937_64 random(20261222);
  std::vector<Input> inputs;
  inputs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // From raw bits, not std:: distributions, whose output may change.
    const double unit_a = static_cast<double>(random() >> 11U) * 0x1p-53;
    const double unit_b = static_cast<double>(random() >> 11U) * 0x1p-53;
    const auto n = static_cast<std::int32_t>(random() % 129) - 64;
    const double modulus = std::pow(10.0, 6 * unit_a - 3);
    const double angle = (2 * unit_b - 1) * std::numbers::pi;
    inputs.push_back({modulus * std::cos(angle), modulus * std::sin(angle), n});
  }
  return inputs;
}

}  // namespace cpower::bench
