// The seeded noise: the generator's numbers against an independent implementation, bit for bit;
// the logarithm against the C library's; the normal numbers' moments and tails.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "core/Noise.h"

namespace core::lab {
namespace {

std::int64_t Ordered(double v) {
  std::int64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Units in the last place between two positive doubles.
std::int64_t Ulps(double a, double b) { return std::llabs(Ordered(a) - Ordered(b)); }

// The generator in Python's integers and floats (tools/observer_reference.py): the first four
// 64-bit numbers of three seeds, and the first eight normal numbers of seed 1.
struct SeedCase {
  std::uint64_t seed;
  std::uint64_t first[4];
};
const SeedCase kSeeds[] = {
    {0, {0x99EC5F36CB75F2B4ull, 0xBF6E1F784956452Aull, 0x1A5F849D4933E6E0ull, 0x6AA594F1262D2D2Cull}},
    {1, {0xB3F2AF6D0FC710C5ull, 0x853B559647364CEAull, 0x92F89756082A4514ull, 0x642E1C7BC266A3A7ull}},
    {123456789, {0xD1EEA10C836F0CC2ull, 0xE1BB9DFA08F02548ull, 0x1503F3B726A1B888ull, 0x88BF5A022CF9D5C2ull}},
};
const double kFirstNormalsOfSeed1[] = {0x1.308646162dcf6p-1,  0x1.37efb7140b56bp-5, 0x1.5aae48157ce6bp-2,
                                       -0x1.a731dde7fa7a7p-2, 0x1.3093112a3b7bap-2, -0x1.6ac8f35ff357dp+0,
                                       -0x1.b6c03552c4284p-1, -0x1.fabba186c060cp-2};

TEST(NoiseGenerator, GivesTheNumbersOfAnIndependentImplementationBitForBit) {
  for (const SeedCase& c : kSeeds) {
    NoiseGenerator g(c.seed);
    for (std::uint64_t expected : c.first) EXPECT_EQ(g.NextBits(), expected) << c.seed;
  }
  NoiseGenerator g(1);
  for (double expected : kFirstNormalsOfSeed1) EXPECT_EQ(g.Normal(), expected);
}

TEST(NoiseGenerator, TheSameSeedGivesTheSameNumbersAndAnotherSeedOthers) {
  NoiseGenerator a(42), b(42), c(43);
  int same = 0;
  for (int i = 0; i < 1000; ++i) {
    const double x = a.Normal();
    EXPECT_EQ(x, b.Normal()) << i;
    same += x == c.Normal();
  }
  EXPECT_EQ(same, 0);
}

TEST(NoiseGenerator, UniformNumbersAreMultiplesOfTwoToTheMinus53InTheUnitInterval) {
  NoiseGenerator g(5);
  double smallest = 1, largest = 0;
  for (int i = 0; i < 100000; ++i) {
    const double u = g.Uniform();
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 1);
    EXPECT_EQ(std::ldexp(u, 53), std::floor(std::ldexp(u, 53)));
    smallest = std::min(smallest, u);
    largest = std::max(largest, u);
  }
  EXPECT_LT(smallest, 1e-4);
  EXPECT_GT(largest, 1 - 1e-4);
}

TEST(NoiseGenerator, NormalNumbersHaveTheMomentsAndTailsOfTheStandardNormal) {
  // Over a million numbers the sample mean is off by 1e-3 at one standard deviation, the mean
  // square by 1.4e-3, and the fractions beyond 1, 2 and 3 by 4.7e-4, 2.1e-4 and 5e-5: the bounds
  // are five of these.
  NoiseGenerator g(2026);
  constexpr int kCount = 1000000;
  double sum = 0, squares = 0, fourth = 0;
  int beyond1 = 0, beyond2 = 0, beyond3 = 0, negative = 0;
  for (int i = 0; i < kCount; ++i) {
    const double x = g.Normal();
    sum += x;
    squares += x * x;
    fourth += x * x * x * x;
    beyond1 += std::fabs(x) > 1;
    beyond2 += std::fabs(x) > 2;
    beyond3 += std::fabs(x) > 3;
    negative += x < 0;
  }
  EXPECT_NEAR(sum / kCount, 0, 5e-3);
  EXPECT_NEAR(squares / kCount, 1, 7e-3);
  EXPECT_NEAR(fourth / kCount, 3, 0.05);
  EXPECT_NEAR(static_cast<double>(beyond1) / kCount, 0.3173105, 2.4e-3);
  EXPECT_NEAR(static_cast<double>(beyond2) / kCount, 0.0455003, 1.05e-3);
  EXPECT_NEAR(static_cast<double>(beyond3) / kCount, 0.0026998, 2.6e-4);
  EXPECT_NEAR(static_cast<double>(negative) / kCount, 0.5, 2.5e-3);
}

TEST(NaturalLog, IsWithinTwoUnitsInTheLastPlaceOfTheLibrarys) {
  struct Case {
    double x;
    double expected;  // exactly, where the value is a double
  };
  const Case exact[] = {{1, 0}, {0.5, -0.69314718055994530942}, {2, 0.69314718055994530942}};
  for (const Case& c : exact) EXPECT_NEAR(NaturalLog(c.x), c.expected, 1e-16) << c.x;
  std::vector<double> probes = {
      1e-300, 5e-324, 0x1p-1022, 0.7071067811865476, 0.7071067811865475, 1.4142135623730951, 1 - 0x1p-53, 1 + 0x1p-52,
      0.1,    3,      1e300};
  NoiseGenerator g(3);
  for (int i = 0; i < 100000; ++i)
    probes.push_back(g.Uniform() * std::ldexp(1, static_cast<int>(g.NextBits() % 80) - 60) + 1e-300);
  for (const double x : probes) {
    const double mine = NaturalLog(x), library = std::log(x);
    if (library == 0) {
      EXPECT_EQ(mine, 0) << x;
    } else {
      EXPECT_LE(Ulps(std::fabs(mine), std::fabs(library)), 2) << x;
    }
  }
}

TEST(NaturalExp, IsWithinTwoUnitsInTheLastPlaceOfTheLibrarys) {
  EXPECT_EQ(NaturalExp(0), 1);
  EXPECT_EQ(NaturalExp(-800), 0);
  EXPECT_EQ(NaturalExp(710), INFINITY);
  std::vector<double> probes = {-1, 1, -0.5, 0.34657359027997264, -0.34657359027997264, -700, 700, -708.3, -744};
  NoiseGenerator g(11);
  for (int i = 0; i < 100000; ++i) probes.push_back((2 * g.Uniform() - 1) * 700);
  for (const double x : probes) {
    const double mine = NaturalExp(x), library = std::exp(x);
    // Below 2^-1022 the digits run out: within one of the smallest number there.
    if (library < 0x1p-1022) {
      EXPECT_LE(std::fabs(mine - library), 0x1p-1074) << x;
    } else {
      EXPECT_LE(Ulps(mine, library), 2) << x;
    }
  }
}

TEST(SplitMix64, StepsItsStateAndMixes) {
  std::uint64_t state = 0;
  const std::uint64_t first = SplitMix64(state);
  EXPECT_EQ(state, 0x9E3779B97F4A7C15ull);
  EXPECT_EQ(first, 0xE220A8397B1DCDAFull);
  EXPECT_NE(SplitMix64(state), first);
}

}  // namespace
}  // namespace core::lab
