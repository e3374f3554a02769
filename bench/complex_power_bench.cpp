// How long complex_power takes, against the floor of the libm calls it
// makes and against std::pow of a std::complex<double>, on one table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

#include "complex_power.hpp"
#include "inputs.hpp"

namespace {

const std::vector<cpower::bench::Input>& inputs() {
  static const auto table = cpower::bench::fixed_inputs();
  return table;
}

void BM_complex_power(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [x, y, n] : inputs()) {
      // Non-const lvalues: DoNotOptimize's const-reference form is
      // deprecated, as it may let the compiler drop the work.
      auto [X, Y] = cpower::complex_power(x, y, n);
      benchmark::DoNotOptimize(X);
      benchmark::DoNotOptimize(Y);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs().size()));
}
BENCHMARK(BM_complex_power);

// Only atan2, hypot, cos and sin, with the arguments complex_power gives them.
void BM_libm_calls(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [x, y, n] : inputs()) {
      const double phi = std::atan2(y, x);
      double r = std::hypot(x, y);
      const double Phi = static_cast<double>(n) * phi;
      double c = std::cos(Phi);
      double s = std::sin(Phi);
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(c);
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs().size()));
}
BENCHMARK(BM_libm_calls);

void BM_std_pow(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& [x, y, n] : inputs()) {
      std::complex<double> power = std::pow(std::complex<double>(x, y), n);
      benchmark::DoNotOptimize(power);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs().size()));
}
BENCHMARK(BM_std_pow);

}  // namespace

BENCHMARK_MAIN();
