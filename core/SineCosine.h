// Sine and cosine of one angle together, in double, from basic arithmetic only: within a unit
// in the last place of the exact values, the same on every machine and in the browser, and
// written so that a compiler can compute several angles at once.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace core::lab {

struct SineCosine {
  double sin = 0;
  double cos = 1;
};

namespace sine_cosine {

// Beyond this the library computes them (and a number that is not one, or an infinity).
inline constexpr double kLargestReduced = 65536;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Added and taken away again, it rounds a number below 2^51 to the nearest integer, which its
// sum holds in its last bits.
inline constexpr double kRoundingShift = 0x1.8p52;
// pi/2 in three parts, the first two of 33 bits, so that k times either is exact for k < 2^20.
inline constexpr double kHalfPi1 = 0x1.921fb544p+0;
inline constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
inline constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;

// Taylor's series on [-pi/4, pi/4]: the first term left out is below 1e-17 of the result. The
// polynomials in z = r^2 are summed in pairs (Estrin's scheme), so that their terms do not wait
// for each other.
// The sine and cosine of r + tail, where tail is below a unit in the last place of r.
[[gnu::always_inline]] inline double SineOfReduced(double r, double tail) {
  const double z = r * r, z2 = z * z, z4 = z2 * z2;
  const double p01 = -1.0 / 6 + z * (1.0 / 120), p23 = -1.0 / 5040 + z * (1.0 / 362880);
  const double p45 = -1.0 / 39916800 + z * (1.0 / 6227020800);
  const double p67 = -1.0 / 1307674368000 + z * (1.0 / 355687428096000);
  const double p = (p01 + z2 * p23) + z4 * (p45 + z2 * p67);
  // sin(r + tail) = sin r + tail cos r, and cos r = 1 - z/2 to well within what tail needs.
  return r + ((tail - (0.5 * z) * tail) + r * z * p);
}

[[gnu::always_inline]] inline double CosineOfReduced(double r, double tail) {
  const double z = r * r, z2 = z * z, z4 = z2 * z2;
  const double p01 = 1.0 / 24 + z * (-1.0 / 720), p23 = 1.0 / 40320 + z * (-1.0 / 3628800);
  const double p45 = 1.0 / 479001600 + z * (-1.0 / 87178291200);
  const double p = (p01 + z2 * p23) + z4 * (p45 + z2 * (1.0 / 20922789888000));
  // 1 - z/2 with the error of its rounding added back.
  const double half = 0.5 * z;
  const double w = 1 - half;
  return w + (((1 - w) - half) + (z2 * p - r * tail));
}

}  // namespace sine_cosine

// For |x| up to kLargestReduced, with no branch: the angle less the nearest multiple k of pi/2,
// the sine and cosine of what remains, exchanged and negated by k's quadrant.
[[gnu::always_inline]] inline SineCosine FastSineCosine(double x) {
  using namespace sine_cosine;
  const double shifted = x * kTwoOverPi + kRoundingShift;
  const double k = shifted - kRoundingShift;
  std::uint64_t quadrant = 0;
  std::memcpy(&quadrant, &shifted, sizeof quadrant);
  // x - k pi/2 as r + tail: the first product and difference are exact, the second product too,
  // and the second difference's rounding error is kept in the tail.
  const double exact = x - k * kHalfPi1;
  const double second = k * kHalfPi2;
  const double r = exact - second;
  const double tail = ((exact - r) - second) - k * kHalfPi3;
  const double s = SineOfReduced(r, tail), c = CosineOfReduced(r, tail);
  std::uint64_t sBits = 0, cBits = 0;
  std::memcpy(&sBits, &s, sizeof sBits);
  std::memcpy(&cBits, &c, sizeof cBits);
  // Quadrant 1: (cos, -sin); 2: (-sin, -cos); 3: (-cos, sin).
  const std::uint64_t swap = std::uint64_t{0} - (quadrant & 1);
  std::uint64_t sinBits = (sBits & ~swap) | (cBits & swap);
  std::uint64_t cosBits = (cBits & ~swap) | (sBits & swap);
  sinBits ^= (quadrant & 2) << 62;
  cosBits ^= ((quadrant + 1) & 2) << 62;
  SineCosine out;
  std::memcpy(&out.sin, &sinBits, sizeof sinBits);
  std::memcpy(&out.cos, &cosBits, sizeof cosBits);
  return out;
}

// Whether FastSineCosine holds for x; for any other, the library's std::sin and std::cos.
[[gnu::always_inline]] inline bool IsFastSineCosineRange(double x) {
  return std::fabs(x) <= sine_cosine::kLargestReduced;
}

inline SineCosine SineCosineOf(double x) {
  if (!IsFastSineCosineRange(x)) return {std::sin(x), std::cos(x)};
  return FastSineCosine(x);
}

}  // namespace core::lab
