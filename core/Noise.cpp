// xoshiro256** (Blackman and Vigna), SplitMix64 to seed it, and the ziggurat of 128 layers for
// the normal distribution. Every operation on doubles is one that IEEE arithmetic rounds
// exactly, with -ffp-contract=off.
#include "core/Noise.h"

#include <cmath>
#include <cstring>

namespace core::lab {
namespace {

std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// ln 2 in two parts: the first has 32 significant bits, so that k ln2High is exact for any
// exponent k of a double.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kInverseLn2 = 1.44269504088896338700;

// The series' coefficients, 1 / (2k + 1) for the logarithm and 1 / n for the exponential, each a
// division that IEEE rounds exactly, made once.
template <int Count, int Step, int First>
constexpr std::array<double, Count> Reciprocals() {
  std::array<double, Count> r{};
  for (int k = 0; k < Count; ++k) r[static_cast<std::size_t>(k)] = 1.0 / (Step * k + First);
  return r;
}
constexpr auto kOddReciprocals = Reciprocals<12, 2, 1>();  // 1, 1/3, ..., 1/23
constexpr auto kReciprocals = Reciprocals<14, 1, 1>();     // 1, 1/2, ..., 1/14

// x = m 2^e with m in [1, 2), for a positive normal x, from its bits; exact.
double Mantissa(double x, int* exponent) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  *exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double m;
  std::memcpy(&m, &bits, sizeof m);
  return m;
}

// The ziggurat of 128 layers of equal area V under the normal density's e^(-x^2/2), its base
// reaching to R: x[i] the right edge of layer i (x[0] = V / f(R) for the base with its tail,
// x[128] = 0) and ratio[i] = x[i+1] / x[i], the part of layer i inside the one above.
constexpr int kLayers = 128;
constexpr double kR = 3.442619855899;
constexpr double kV = 9.91256303526217e-3;

struct Ziggurat {
  std::array<double, kLayers + 1> x{};
  std::array<double, kLayers> ratio{};
  Ziggurat() {
    double f = NaturalExp(-0.5 * kR * kR);
    x[0] = kV / f;
    x[1] = kR;
    x[kLayers] = 0;
    for (int i = 2; i < kLayers; ++i) {
      const auto at = static_cast<std::size_t>(i);
      x[at] = std::sqrt(-2 * NaturalLog(kV / x[at - 1] + f));  // sqrt is rounded exactly by IEEE
      f = NaturalExp(-0.5 * x[at] * x[at]);
    }
    for (std::size_t i = 0; i < ratio.size(); ++i) ratio[i] = x[i + 1] / x[i];
  }
};

const Ziggurat& TheZiggurat() {
  static const Ziggurat ziggurat;
  return ziggurat;
}

}  // namespace

double NaturalLog(double x) {
  int exponent = 0;
  double m = 0;
  if (x < 0x1p-1022) {
    // A number below the normal ones: scaled up into them first, exactly.
    m = Mantissa(x * 0x1p54, &exponent);
    exponent -= 54;
  } else {
    m = Mantissa(x, &exponent);
  }
  if (m >= 2 * kSqrtHalf) {
    m /= 2;  // exact
    ++exponent;
  }
  // m in [sqrt(1/2), sqrt(2)): ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1)/(m + 1),
  // |s| < 0.1716 and s^2 < 0.0295, so that the twelve terms below leave less than 1e-19 of it.
  const double s = (m - 1) / (m + 1);  // m - 1 is exact
  const double s2 = s * s;
  double series = kOddReciprocals[11];
  for (std::size_t k = 11; k-- > 0;) series = series * s2 + kOddReciprocals[k];
  const double e = exponent;
  return e * kLn2High + (e * kLn2Low + 2 * s * series);
}

double NaturalExp(double x) {
  if (x > 709.8) return INFINITY;
  if (x < -745.2) return 0;
  // x = k ln 2 + r, |r| <= ln 2 / 2: e^x = 2^k e^r, e^r by its series to r^14 / 14!, which
  // leaves less than 5e-18 of it.
  const double k = std::floor(x * kInverseLn2 + 0.5);
  const double r = (x - k * kLn2High) - k * kLn2Low;
  double sum = 1;
  for (std::size_t n = 14; n >= 1; --n) sum = 1 + r * sum * kReciprocals[n - 1];
  return std::ldexp(sum, static_cast<int>(k));  // exact but below 2^-1022, where it rounds
}

std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

NoiseGenerator::NoiseGenerator(std::uint64_t seed, int stream) {
  std::uint64_t s = seed;
  for (int skipped = 0; skipped < 4 * stream; ++skipped) SplitMix64(s);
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

double NoiseGenerator::OpenUniform() { return (static_cast<double>(NextBits() >> 11) + 0.5) * 0x1.0p-53; }

double NoiseGenerator::NormalTail(bool negative) {
  // Beyond R: Marsaglia's method for the tail of the normal distribution.
  double x = 0, y = 0;
  do {
    x = NaturalLog(OpenUniform()) / kR;
    y = NaturalLog(OpenUniform());
  } while (-2 * y < x * x);
  return negative ? x - kR : kR - x;
}

double NoiseGenerator::Normal() {
  const Ziggurat& z = TheZiggurat();
  for (;;) {
    const std::uint64_t bits = NextBits();
    const double u = 2 * (static_cast<double>(bits >> 11) * 0x1.0p-53) - 1;  // exact: in [-1, 1)
    const auto i = static_cast<std::size_t>(bits & 0x7F);
    // Inside the layer above: most numbers end here.
    if (std::fabs(u) < z.ratio[i]) return u * z.x[i];
    if (i == 0) return NormalTail(u < 0);
    // In the wedge between the layer and the density: under the density, or again.
    const double x = u * z.x[i];
    const double f0 = NaturalExp(-0.5 * (z.x[i] * z.x[i] - x * x));
    const double f1 = NaturalExp(-0.5 * (z.x[i + 1] * z.x[i + 1] - x * x));
    if (f1 + Uniform() * (f0 - f1) < 1.0) return x;
  }
}

}  // namespace core::lab
