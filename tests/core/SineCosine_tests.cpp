// The full model's sine and cosine: within a unit in the last place of the exact values over
// every quadrant, signs and exact values where they are known, the library beyond their range.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/SineCosine.h"

namespace core::lab {
namespace {

// The error of a double against a value of more precision, in units in the last place of the
// double nearest that value.
double UlpError(double got, long double exact) {
  const double nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

TEST(SineCosine, IsWithinAUnitInTheLastPlaceOfTheExactValues) {
  static_assert(std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits + 8,
                "the exact values are taken in a wider type");
  struct Range {
    double from, to;
    int steps;
  };
  // Around the rest, the rods' swings, many turns, and the far end of the range.
  const Range ranges[] = {{-0.8, 0.8, 200001}, {-7, 7, 300007}, {-1000, 1000, 300011}, {60000, 65536, 100003}};
  for (const Range& r : ranges) {
    double worstSine = 0, worstCosine = 0;
    for (int i = 0; i < r.steps; ++i) {
      const double x = r.from + (r.to - r.from) * i / (r.steps - 1);
      const SineCosine got = SineCosineOf(x);
      worstSine = std::max(worstSine, UlpError(got.sin, std::sin(static_cast<long double>(x))));
      worstCosine = std::max(worstCosine, UlpError(got.cos, std::cos(static_cast<long double>(x))));
    }
    EXPECT_LT(worstSine, 1) << r.from << " to " << r.to;
    EXPECT_LT(worstCosine, 1) << r.from << " to " << r.to;
  }
}

TEST(SineCosine, GivesTheKnownValuesAndSigns) {
  struct Case {
    double x, sin, cos;
  };
  constexpr double kPi = 3.14159265358979323846;
  const Case cases[] = {
      {0, 0, 1},
      {kPi / 6, 0.49999999999999994, 0.86602540378443871},
      {-kPi / 4, -0.70710678118654746, 0.70710678118654757},
      {2, 0.90929742682568171, -0.41614683654714241},  // second quadrant
      {-2.5, -0.59847214410395655, -0.8011436155469337},
      {4, -0.7568024953079282, -0.65364362086361194},    // third
      {5.5, -0.70554032557039192, 0.70866977429125999},  // fourth
      {-100, 0.50636564110975879, 0.86231887228768389},
  };
  for (const Case& c : cases) {
    const SineCosine got = SineCosineOf(c.x);
    EXPECT_NEAR(got.sin, c.sin, 1.2e-16) << c.x;
    EXPECT_NEAR(got.cos, c.cos, 1.2e-16) << c.x;
  }
  EXPECT_EQ(SineCosineOf(-0.0).sin, 0);
  EXPECT_EQ(SineCosineOf(-0.0).cos, 1);
}

TEST(SineCosine, BeyondItsRangeIsTheLibrarys) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {65536.5, -1e6, 1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    const SineCosine got = SineCosineOf(x);
    if (std::isnan(std::sin(x))) {
      EXPECT_TRUE(std::isnan(got.sin) && std::isnan(got.cos)) << x;
    } else {
      EXPECT_EQ(got.sin, std::sin(x)) << x;
      EXPECT_EQ(got.cos, std::cos(x)) << x;
    }
  }
  EXPECT_TRUE(IsFastSineCosineRange(65536));
  EXPECT_FALSE(IsFastSineCosineRange(std::nextafter(65536.0, INFINITY)));
  EXPECT_FALSE(IsFastSineCosineRange(NAN));
}

}  // namespace
}  // namespace core::lab
