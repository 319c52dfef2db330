// xoshiro256** (Blackman and Vigna), SplitMix64 to seed it, and the polar method. Every
// operation on doubles is one that IEEE arithmetic rounds exactly, with -ffp-contract=off.
#include "core/Noise.h"

#include <cmath>

namespace core::lab {
namespace {

std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// ln 2 in two parts: the first has 32 significant bits, so that e * ln2High is exact for any
// exponent e of a double.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kSqrtHalf = 0.70710678118654752440;

}  // namespace

double NaturalLog(double x) {
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // x = m 2^exponent, m in [0.5, 1); exact
  if (m < kSqrtHalf) {
    m *= 2;  // exact
    --exponent;
  }
  // m in [sqrt(1/2), sqrt(2)): ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1)/(m + 1),
  // |s| < 0.1716 and s^2 < 0.0295, so that thirteen terms leave less than 1e-20 of the sum.
  const double s = (m - 1) / (m + 1);  // m - 1 is exact
  const double s2 = s * s;
  double series = 1.0 / 25;
  for (int k = 11; k >= 0; --k) series = series * s2 + 1.0 / (2 * k + 1);
  const double e = exponent;
  return e * kLn2High + (e * kLn2Low + 2 * s * series);
}

std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

NoiseGenerator::NoiseGenerator(std::uint64_t seed) {
  std::uint64_t s = seed;
  for (std::uint64_t& word : state_) word = SplitMix64(s);
}

std::uint64_t NoiseGenerator::NextBits() {
  const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

double NoiseGenerator::Uniform() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

double NoiseGenerator::Normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u = 0, v = 0, s = 0;
  do {
    u = 2 * Uniform() - 1;  // exact: a multiple of 2^-52 in [-1, 1)
    v = 2 * Uniform() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double factor = std::sqrt(-2 * NaturalLog(s) / s);  // sqrt is rounded exactly by IEEE
  spare_ = v * factor;
  hasSpare_ = true;
  return u * factor;
}

}  // namespace core::lab
