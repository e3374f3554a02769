#include "complex_power.hpp"

#include <cmath>

namespace cpower {

namespace {

// b^m for an unsigned 32-bit exponent, by repeated squaring.
//
// Method: the accumulator starts at b when m is odd, else at 1; then m is
// shifted right bit by bit, b squared for each further bit and multiplied
// into the accumulator where the bit is set.
// Cost: at most 31 squarings and 30 further multiplications.
// Accuracy: a squaring doubles the relative error it is given and adds half
// an ulp, so the bound grows like m/2 ulp, as for m-1 plain multiplications;
// in practice the roundings are random and the error is far smaller.
double binary_power(double b, std::uint32_t m) {
  double accumulator = (m & 1U) != 0 ? b : 1.0;
  while ((m >>= 1U) != 0) {
    b *= b;
    if ((m & 1U) != 0) {
      accumulator *= b;
    }
  }
  return accumulator;
}

}  // namespace

// integer_power(base, n)
//
// Method: binary powering of base with |n|, and for n < 0 the reciprocal of
// that power. |n| is taken as an unsigned 32-bit number, so n = -2^31 gives
// the exponent 2^31 like any other value.
// Special cases: n == 0 gives exactly 1 (also for 0, inf and NaN). A zero
// base with n < 0 gives 1/0 = inf; a power that overflows gives +-inf, and
// its reciprocal +-0 (even where the true power is a subnormal number).
// Accuracy: see binary_power; the reciprocal adds half an ulp.
double integer_power(double base, std::int32_t n) {
  if (n < 0) {
    const std::uint32_t magnitude = 0U - static_cast<std::uint32_t>(n);
    return 1.0 / binary_power(base, magnitude);
  }
  return binary_power(base, static_cast<std::uint32_t>(n));
}

// complex_power(x, y, n)
//
// Method: De Moivre's formula on the polar form,
//   phi = atan2(y, x), r = hypot(x, y), R = r^n, Phi = n*phi,
//   X = R*cos(Phi), Y = R*sin(Phi).
// hypot scales internally, so r is right for any finite x and y whose
// modulus fits in a double (no false underflow of x*x + y*y), and inf
// beyond DBL_MAX. R is a double of its own, so the result overflows
// wherever R does: also where |z^n| lies between DBL_MAX and about
// sqrt(2)*DBL_MAX and both parts would still fit (1.431e154 + 5.928e153i
// squared). Where R is finite nothing more is lost: |X| and |Y| are at most
// R.
// Special cases: n == 0 gives (1, +-0), the sign of zero being that of phi;
// 0 + 0i to a negative power gives (inf, NaN) since R = inf and Phi = 0;
// an overflowing R gives +-inf or NaN (inf * 0) parts.
// Accuracy: Phi = n*phi carries |n| times the rounding error of phi, so the
// absolute error of the angle grows like |n| ulp(pi); parts that should be
// exactly zero come out as residues of order R*1e-16.
std::pair<double, double> complex_power(double x, double y, std::int32_t n) {
  const double phi = std::atan2(y, x);
  const double r = std::hypot(x, y);
  const double R = integer_power(r, n);
  const double Phi = static_cast<double>(n) * phi;
  const double X = R * std::cos(Phi);
  const double Y = R * std::sin(Phi);
  return {X, Y};
}

}  // namespace cpower
