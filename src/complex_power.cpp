#include "complex_power.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace cpower {

namespace {

// The step under `case kCase:` of binary_power's switch: b squared, and the
// accumulator multiplied by it where the exponent's next bit is set, else
// by 1.0. `top` is the exponent shifted up so that its highest set bit is
// bit 31: whichever case the switch enters, the step under case c takes
// bit 33 - c of `top`, a place known when compiling.
template <int kCase>
[[gnu::always_inline]] inline void power_step(double& b, double& accumulator,
                                              std::array<double, 2>& factor, std::uint32_t top) {
  b *= b;
  factor[1] = b;
  accumulator *= factor[(top >> (33 - kCase)) & 1U];
}

// b^m for an unsigned 32-bit exponent, by repeated squaring.
//
// Method: the accumulator starts at b when m is odd, else at 1; then b is
// squared once for each further bit of m, lowest first, and multiplied into
// the accumulator where the bit is set. Where it is clear, the accumulator
// is multiplied by 1.0 instead, which gives back every number as it was (a
// NaN keeps its payload and sign, but comes out quiet, as any arithmetic on
// a signalling NaN does), so no step branches on a bit. The factor is one
// of the pair {1.0, b}, taken by the bit: a load that compilers keep as it
// is, where a conditional expression becomes a branch again and a choice of
// bits by a mask takes b through the integer registers, in the way of the
// squarings. The highest bit is always set, so the last step multiplies by
// b itself.
// The steps are unrolled and entered by the bit length of m (a switch, one
// indirect jump), so that no loop exit is mispredicted at the last bit;
// forced inline, as a function this long would otherwise be called. See
// doc/development.md for what that measured.
// Special cases: m == 0 gives exactly 1 and m == 1 gives b with no
// multiplication at all (a signalling NaN stays signalling).
// Cost: at most 31 squarings and 31 further multiplications.
// Accuracy: a squaring doubles the relative error it is given and adds half
// an ulp, so the bound grows like m/2 ulp, as for m-1 plain multiplications;
// in practice the roundings are random and the error is far smaller.
[[gnu::always_inline]] inline double binary_power(double b, std::uint32_t m) {
  std::array<double, 2> factor = {1.0, b};  // by the lowest bit of m
  double accumulator = factor[m & 1U];
  const std::uint32_t top = m << (static_cast<unsigned>(std::countl_zero(m)) & 31U);
  switch (std::bit_width(m)) {
    case 32:
      power_step<32>(b, accumulator, factor, top);
      [[fallthrough]];
    case 31:
      power_step<31>(b, accumulator, factor, top);
      [[fallthrough]];
    case 30:
      power_step<30>(b, accumulator, factor, top);
      [[fallthrough]];
    case 29:
      power_step<29>(b, accumulator, factor, top);
      [[fallthrough]];
    case 28:
      power_step<28>(b, accumulator, factor, top);
      [[fallthrough]];
    case 27:
      power_step<27>(b, accumulator, factor, top);
      [[fallthrough]];
    case 26:
      power_step<26>(b, accumulator, factor, top);
      [[fallthrough]];
    case 25:
      power_step<25>(b, accumulator, factor, top);
      [[fallthrough]];
    case 24:
      power_step<24>(b, accumulator, factor, top);
      [[fallthrough]];
    case 23:
      power_step<23>(b, accumulator, factor, top);
      [[fallthrough]];
    case 22:
      power_step<22>(b, accumulator, factor, top);
      [[fallthrough]];
    case 21:
      power_step<21>(b, accumulator, factor, top);
      [[fallthrough]];
    case 20:
      power_step<20>(b, accumulator, factor, top);
      [[fallthrough]];
    case 19:
      power_step<19>(b, accumulator, factor, top);
      [[fallthrough]];
    case 18:
      power_step<18>(b, accumulator, factor, top);
      [[fallthrough]];
    case 17:
      power_step<17>(b, accumulator, factor, top);
      [[fallthrough]];
    case 16:
      power_step<16>(b, accumulator, factor, top);
      [[fallthrough]];
    case 15:
      power_step<15>(b, accumulator, factor, top);
      [[fallthrough]];
    case 14:
      power_step<14>(b, accumulator, factor, top);
      [[fallthrough]];
    case 13:
      power_step<13>(b, accumulator, factor, top);
      [[fallthrough]];
    case 12:
      power_step<12>(b, accumulator, factor, top);
      [[fallthrough]];
    case 11:
      power_step<11>(b, accumulator, factor, top);
      [[fallthrough]];
    case 10:
      power_step<10>(b, accumulator, factor, top);
      [[fallthrough]];
    case 9:
      power_step<9>(b, accumulator, factor, top);
      [[fallthrough]];
    case 8:
      power_step<8>(b, accumulator, factor, top);
      [[fallthrough]];
    case 7:
      power_step<7>(b, accumulator, factor, top);
      [[fallthrough]];
    case 6:
      power_step<6>(b, accumulator, factor, top);
      [[fallthrough]];
    case 5:
      power_step<5>(b, accumulator, factor, top);
      [[fallthrough]];
    case 4:
      power_step<4>(b, accumulator, factor, top);
      [[fallthrough]];
    case 3:
      power_step<3>(b, accumulator, factor, top);
      [[fallthrough]];
    case 2:
      b *= b;
      accumulator *= b;  // the highest bit
      break;
    default:  // m is 0 or 1
      break;
  }
  return accumulator;
}

// base^n: binary powering of base with |n|, and for n < 0 the reciprocal
// of that power. |n| is taken as an unsigned 32-bit number, so n = -2^31
// gives the exponent 2^31 like any other value.
[[gnu::always_inline]] inline double power(double base, std::int32_t n) {
  if (n < 0) {
    const std::uint32_t magnitude = 0U - static_cast<std::uint32_t>(n);
    return 1.0 / binary_power(base, magnitude);
  }
  return binary_power(base, static_cast<std::uint32_t>(n));
}

}  // namespace

// integer_power(base, n)
//
// Method: power() above, which complex_power inlines: as an exported
// function, this one may be interposed in a shared library, and would be
// called rather than inlined.
// Special cases: n == 0 gives exactly 1 (also for 0, inf and NaN). A zero
// base with n < 0 gives 1/0 = inf; a power that overflows gives +-inf, and
// its reciprocal +-0 (even where the true power is a subnormal number).
// Accuracy: see binary_power; the reciprocal adds half an ulp.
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
// Special cases: n == 0 gives (1, +-0), the sign of zero being that of phi;
// 0 + 0i to a negative power gives (inf, NaN) since R = inf and Phi = 0;
// an overflowing R gives +-inf or NaN (inf * 0) parts.
// Accuracy: Phi = n*phi carries |n| times the rounding error of phi, so the
// absolute error of the angle grows like |n| ulp(pi); parts that should be
// exactly zero come out as residues of order R*1e-16.
// Speed: the libm calls and the powering; the two last products are kept
// apart (the build does not vectorise this file), as a load of both of
// sincos's results at once would wait for its two stores.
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
