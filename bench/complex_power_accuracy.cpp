// How far complex_power is from the correctly rounded z^n.
//
//   complex_power_accuracy [--samples N] [--seed S] [--check]
//
// For seeded random inputs in bands of |n|, compares with GNU MPC's z^n of
// the same doubles at 256 bits, and prints for each band the largest and
// the mean error in units of 2^-53 |z^n| (an ulp of the result's modulus,
// about), and the share of results whose six printed digits differ from
// those of the true value. In the large bands |z| is near 1, so that z^n
// stays in range. --check exits 1 when a band exceeds its recorded bound.
#include <mpc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>

#include "complex_power.hpp"

namespace {

struct Band {
  const char* name;
  std::int64_t max_power;
};

constexpr Band kBands[] = {
    {"|n| <= 10", 10},
    {"|n| <= 1000", 1000},
    {"|n| <= 10^6", 1'000'000},
    {"|n| <= 2^31", std::int64_t{1} << 31},
};

// For --check. The angle n*phi carries |n| times the error of phi, below
// one ulp of pi (2^-51, four units), which makes up to 4 |n| units; about
// 2.8 |n| are seen. The 32 units leave room for r^n at small |n|.
double max_error_bound(const Band& band) { return 32 + (4 * static_cast<double>(band.max_power)); }

struct Figures {
  double max_error = 0;
  double sum_error = 0;
  long digits_differ = 0;
};

// The printed digits; a zero's sign is not a digit (z^0 is 1 + 0i exactly,
// while complex_power gives the zero the sign of phi).
std::string six_digits(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value == 0 ? 0.0 : value);
  return text;
}

class Reference {
 public:
  Reference() {
    mpc_init2(z_, 53);
    mpc_init2(power_, kBits);
    mpfr_inits2(kBits, difference_, scratch_, modulus_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Reference() {
    mpc_clear(z_);
    mpc_clear(power_);
    mpfr_clears(difference_, scratch_, modulus_, static_cast<mpfr_ptr>(nullptr));
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // Error of (X, Y) against z^n in units of 2^-53 |z^n|, and whether the
  // six printed digits of either part differ.
  std::pair<double, bool> compare(double x, double y, std::int32_t n, double X, double Y) {
    mpc_set_d_d(z_, x, y, MPC_RNDNN);
    mpc_pow_si(power_, z_, n, MPC_RNDNN);
    mpc_abs(modulus_, power_, MPFR_RNDN);

    mpfr_sub_d(difference_, mpc_realref(power_), X, MPFR_RNDN);
    mpfr_sub_d(scratch_, mpc_imagref(power_), Y, MPFR_RNDN);
    mpfr_hypot(difference_, difference_, scratch_, MPFR_RNDN);
    mpfr_div(difference_, difference_, modulus_, MPFR_RNDN);
    mpfr_mul_2si(difference_, difference_, 53, MPFR_RNDN);

    const double true_X = mpfr_get_d(mpc_realref(power_), MPFR_RNDN);
    const double true_Y = mpfr_get_d(mpc_imagref(power_), MPFR_RNDN);
    const bool differ = six_digits(X) != six_digits(true_X) || six_digits(Y) != six_digits(true_Y);
    return {mpfr_get_d(difference_, MPFR_RNDN), differ};
  }

 private:
  static constexpr mpfr_prec_t kBits = 256;
  mpc_t z_;
  mpc_t power_;
  mpfr_t difference_;
  mpfr_t scratch_;
  mpfr_t modulus_;
};

double unit(std::mt19937_64& random) { return static_cast<double>(random() >> 11U) * 0x1p-53; }

}  // namespace

int main(int argc, char** argv) {
  long samples = 20000;
  std::uint64_t seed = 20261222;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
      samples = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else {
      std::fprintf(stderr, "usage: %s [--samples N] [--seed S] [--check]\n", argv[0]);
      return 2;
    }
  }

  Reference reference;
  std::mt19937_64 random(seed);
  bool within_bounds = true;
  std::printf("| band | samples | max error | mean error | 6 digits differ |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Band& band : kBands) {
    Figures figures;
    for (long i = 0; i < samples; ++i) {
      const auto span = static_cast<std::uint64_t>(2 * band.max_power);
      const auto n = static_cast<std::int32_t>(static_cast<std::int64_t>(random() % (span + 1)) -
                                               band.max_power);
      // |z| from 1e-2 to 1e2 for small powers; else |z^n| from e^-20 to e^20.
      const double spread =
          band.max_power <= 10
              ? 2 * std::log(100.0)
              : 40.0 / static_cast<double>(std::max<std::int64_t>(1, std::llabs(n)));
      const double modulus = std::exp((unit(random) - 0.5) * spread);
      const double angle = (2 * unit(random) - 1) * std::numbers::pi;
      const double x = modulus * std::cos(angle);
      const double y = modulus * std::sin(angle);

      const auto [X, Y] = cpower::complex_power(x, y, n);
      const auto [error, differ] = reference.compare(x, y, n, X, Y);
      figures.max_error = std::max(figures.max_error, error);
      figures.sum_error += error;
      figures.digits_differ += differ ? 1 : 0;
    }
    const double mean = figures.sum_error / static_cast<double>(samples);
    std::printf("| %s | %ld | %.3g | %.3g | %.2f%% |\n", band.name, samples, figures.max_error,
                mean,
                100.0 * static_cast<double>(figures.digits_differ) / static_cast<double>(samples));
    if (figures.max_error > max_error_bound(band)) {
      std::fprintf(stderr, "%s: max error %.3g above the bound %.3g\n", band.name,
                   figures.max_error, max_error_bound(band));
      within_bounds = false;
    }
  }
  return check && !within_bounds ? 1 : 0;
}
