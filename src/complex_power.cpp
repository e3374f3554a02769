#include "complex_power.hpp"

#include <cmath>
#include <cstdint>

namespace cpower {

namespace {

// base^n by binary powering, and for n < 0 the reciprocal of that power.
//
// Method: the exponent m = |n|, taken as an unsigned 32-bit number (so
// n = -2^31 gives 2^31 like any other value); the accumulator starts at
// base when m is odd, else at 1; then, for each further bit of m, lowest
// first, the base is squared and multiplied into the accumulator where the
// bit is set.
// Special cases: m == 0 gives exactly 1, and m == 1 the base itself, with
// no arithmetic on it.
// Cost: at most 31 squarings, 30 further multiplications and, for n < 0,
// one division.
// Accuracy: a squaring doubles the relative error it is given and adds half
// an ulp, so the bound grows like m/2 ulp, as for m-1 plain multiplications;
// in practice the roundings are random and the error is far smaller. The
// reciprocal adds half an ulp.
double power(double base, std::int32_t n) {
  std::uint32_t m = n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  double accumulator = (m & 1U) != 0 ? base : 1.0;
  double square = base;
  while ((m >>= 1U) != 0) {
    square *= square;
    if ((m & 1U) != 0) {
      accumulator *= square;
    }
  }
  return n < 0 ? 1.0 / accumulator : accumulator;
}

}  // namespace

// integer_power(base, n)
//
// Method: power() above.
// Special cases: n == 0 gives exactly 1 (also for 0, inf and NaN), and
// n == 1 the base as it came (a signalling NaN comes back as the calling
// convention gives it: 32-bit x86 returns doubles in the x87 registers,
// whose load quiets it). A zero base with n < 0 gives 1/+-0 = +-inf; a
// power that overflows gives +-inf, and its reciprocal +-0 (even where the
// true power is a subnormal number).
// Accuracy: see power().
double integer_power(double base, std::int32_t n) { return power(base, n); }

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
// Special cases: a NaN in x or y makes phi, Phi and so both parts NaN,
// whatever n; otherwise n == 0 gives (1, +-0), the sign of zero being that
// of phi. +0 +-0i to a negative power gives (inf, NaN) since R = inf and
// Phi = +-0 (and -0 +-0i, whose phi is +-pi, infinite parts); an
// overflowing R gives +-inf or NaN (inf * 0) parts.
// Accuracy: Phi = n*phi carries |n| times the rounding error of phi, so the
// absolute error of the angle grows like |n| ulp(pi); parts that should be
// exactly zero come out as residues of order R*1e-16.
std::pair<double, double> complex_power(double x, double y, std::int32_t n) {
  const double phi = std::atan2(y, x);
  const double r = std::hypot(x, y);
  const double R = power(r, n);
  const double Phi = static_cast<double>(n) * phi;
  const double X = R * std::cos(Phi);
  const double Y = R * std::sin(Phi);
  return {X, Y};
}

}  // namespace cpower
