// How long complex_power takes, against the floor of the libm calls and
// products it makes, and against std::pow of a std::complex<double>, on
// two tables: powers up to 64, and powers anywhere in 32 bits. After
// Google Benchmark's own report (--benchmark_format, --benchmark_color) it
// prints the ratios, each of two measurements of this run (the medians
// where repetitions are asked for). Each iteration runs the table once with
// the stack at each 16-byte place in its page (see run_at_each_stack_place):
//
//   complex_power_bench --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true
#include <alloca.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "complex_power.hpp"
#include "inputs.hpp"

namespace {

using cpower::bench::Input;

const std::vector<Input>& table(const std::string& band) {
  static const auto small = cpower::bench::small_powers();
  static const auto large = cpower::bench::large_powers();
  return band == "small" ? small : large;
}

// The floor: complex_power's own libm calls and its two last products, on
// the same arguments, with the modulus for R and no powering. Not inlined,
// so that it is called as complex_power is.
[[gnu::noinline]] std::pair<double, double> libm_calls(double x, double y, std::int32_t n) {
  const double phi = std::atan2(y, x);
  const double r = std::hypot(x, y);
  const double Phi = static_cast<double>(n) * phi;
  return {r * std::cos(Phi), r * std::sin(Phi)};
}

template <typename Power>
[[gnu::noinline]] void run_table(const std::vector<Input>& inputs, Power power) {
  for (const auto& [x, y, n] : inputs) {
    // Non-const lvalues: DoNotOptimize's const-reference form is
    // deprecated, as it may let the compiler drop the work.
    auto [X, Y] = power(x, y, n);
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Y);
  }
}

// Where the stack stands in its page changes the libm calls' own time by up
// to 1.7 times on the development machine (their stores to the stack and
// loads from their tables 4 KiB apart look alike to the processor), and
// the kernel's with it; the system puts the stack anywhere in its page, so
// that fresh processes measured different things. The table runs with the
// stack moved down by each multiple of 16 bytes up to a page instead:
// every place that the ABI's alignment allows, whichever the process
// starts at, and not a sample of them (eight places 512 bytes apart share
// one address mod 512).
constexpr std::size_t kPage = 4096;
constexpr std::size_t kStackAlignment = 16;
constexpr std::size_t kStackPlaces = kPage / kStackAlignment;

template <typename Power>
[[gnu::noinline]] void run_with_stack_lower_by(std::size_t bytes, const std::vector<Input>& inputs,
                                               Power power) {
  auto* pad = static_cast<volatile char*>(alloca(bytes + kStackAlignment));
  pad[0] = 0;
  run_table(inputs, power);
}

template <typename Power>
void run_at_each_stack_place(const std::vector<Input>& inputs, Power power) {
  for (std::size_t place = 0; place < kStackPlaces; ++place) {
    run_with_stack_lower_by(place * kStackAlignment, inputs, power);
  }
}

template <typename Power>
void run(benchmark::State& state, const std::string& band, Power power) {
  const std::vector<Input>& inputs = table(band);
  for (auto _ : state) {
    run_at_each_stack_place(inputs, power);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kStackPlaces) *
                          static_cast<std::int64_t>(inputs.size()));
}

void BM_complex_power(benchmark::State& state, const std::string& band) {
  run(state, band, cpower::complex_power);
}
void BM_libm_calls(benchmark::State& state, const std::string& band) {
  run(state, band, libm_calls);
}
void BM_std_pow(benchmark::State& state, const std::string& band) {
  run(state, band, [](double x, double y, std::int32_t n) {
    const std::complex<double> power = std::pow(std::complex<double>(x, y), n);
    return std::pair{power.real(), power.imag()};
  });
}

// Google Benchmark's own report, in the format and colours that its
// options ask for, and each benchmark's time for the ratios.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  explicit RatioReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    shown_->ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override { shown_->Finalize(); }

  // After the console's table on standard output; after JSON or CSV on
  // standard error, so that standard output stays that format alone.
  void print_ratios() const {
    std::FILE* out =
        dynamic_cast<const benchmark::ConsoleReporter*>(shown_) != nullptr ? stdout : stderr;
    std::fflush(stdout);
    std::fprintf(out, "\nratios of this run (1 is the floor):\n");
    for (const std::string band : {"small", "large"}) {
      print(out, "complex_power / libm_calls", "BM_complex_power", "BM_libm_calls", band);
      print(out, "std_pow / complex_power", "BM_std_pow", "BM_complex_power", band);
    }
  }

 private:
  void print(std::FILE* out, const char* what, const std::string& over, const std::string& under,
             const std::string& band) const {
    const auto top = times_.find(over + "/" + band);
    const auto bottom = times_.find(under + "/" + band);
    if (top != times_.end() && bottom != times_.end()) {
      std::fprintf(out, "  %-28s |n| %s: %.3f\n", what, band == "small" ? "<= 64  " : "< 2^31 ",
                   top->second / bottom->second);
    }
  }

  benchmark::BenchmarkReporter* shown_;
  std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK_CAPTURE(BM_complex_power, small, "small");
BENCHMARK_CAPTURE(BM_libm_calls, small, "small");
BENCHMARK_CAPTURE(BM_std_pow, small, "small");
BENCHMARK_CAPTURE(BM_complex_power, large, "large");
BENCHMARK_CAPTURE(BM_libm_calls, large, "large");
BENCHMARK_CAPTURE(BM_std_pow, large, "large");

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
