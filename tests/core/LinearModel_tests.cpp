// The linearised model as matrices: the game's Derivatives, the lesson's pages, the eigenvalues.
#include <cmath>
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "core/LinearModel.h"
#include "core/PolePlacement.h"

namespace core::lab {
namespace {

struct ParameterCase {
  const char* name;
  ModelParameters p;
};

// The game's own set and others where no two of the six parameters agree.
const ParameterCase kParameterSets[] = {
    {"the game's", {9.8, 1, 1, 1, 1, 1}},
    {"short upper rod", {9.81, 0.5, 0.8, 2, 0.3, 0.7}},
    {"moon, heavy lower sphere", {1.62, 2, 1, 0.5, 3, 0.25}},
    {"heavy cart, light top", {9.8, 1.25, 0.6, 10, 1.5, 0.1}},
};

struct StateForceCase {
  core::State x;
  float u;
};

const StateForceCase kStates[] = {
    {{0, 0, 0, 0, 0, 0, 0}, 0},
    {{0, 0, 0, 0, 0, 0, 0}, 5},
    {{0, 0.3f, -0.7f, 0.1f, 2.5f, -0.2f, 1.5f}, -12.5f},
    {{0, -0.5f, 1.25f, -0.0872665f, -0.4f, 0.0872665f, 0.9f}, 117.6f},
    {{0, 0.01f, 0, 1.2f, 0, -1.4f, 0}, 0},
    {{0, 0, 0, 0, 3, 0, -3}, -980},
};

TEST(Linearise, AxPlusBuIsTheGamesDerivativesWithinSinglePrecision) {
  for (const ParameterCase& pc : kParameterSets) {
    const LinearModel m = Linearise(pc.p);
    const core::SimulationRecord record = WithParameters(core::SimulationRecord{}, pc.p);
    // The matrices from the parameters in single precision, as the game holds them.
    const LinearModel mf = Linearise(ParametersOf(record));
    for (const StateForceCase& c : kStates) {
      const core::Vector6 f = core::Derivatives(record, c.x, c.u);
      Vector6 x;
      for (int i = 0; i < 6; ++i) x(i) = c.x[static_cast<std::size_t>(i + 1)];
      const Vector6 linear = mf.A * x + mf.b * static_cast<double>(c.u);
      const Vector6 scale = mf.A.cwiseAbs() * x.cwiseAbs() + mf.b.cwiseAbs() * std::fabs(c.u);
      for (int i = 0; i < 6; ++i) {
        // A dozen single-precision roundings at most, each within 2^-24 of the largest term.
        EXPECT_NEAR(linear(i), f[static_cast<std::size_t>(i + 1)], 1.0e-6 * scale(i) + 1e-30)
            << pc.name << ", f" << i + 1;
      }
    }
    // The matrices from the double parameters differ from those by the parameters' rounding only.
    EXPECT_LT((m.A - mf.A).norm(), 1e-6 * m.A.norm()) << pc.name;
    EXPECT_LT((m.b - mf.b).norm(), 1e-6 * m.b.norm()) << pc.name;
  }
}

TEST(Linearise, TheGamesParametersGiveTheMatricesOfTheLessonsPage) {
  // A holds 0, 1, -2g, 4g, -g and 2g, b holds 1 and -1 where the lesson's page shows them.
  const double g = 9.8;
  Matrix6 a;
  a << 0, 1, 0, 0, 0, 0, 0, 0, -2 * g, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4 * g, 0, -g, 0, 0, 0, 0, 0, 0, 1, 0, 0, -2 * g,
      0, 2 * g, 0;
  Vector6 b;
  b << 0, 1, 0, -1, 0, 0;
  const LinearModel m = Linearise({});
  EXPECT_EQ(m.A, a);
  EXPECT_EQ(m.b, b);
}

TEST(Linearise, TheReachabilityMatrixIsTheLessonsWithItsDeterminant) {
  // The lesson prints K rounded: 19.6, 39.2, 768, 1729 and 1152.
  Matrix6 printed;
  printed << 0, 1, 0, 19.6, 0, 768, 1, 0, 19.6, 0, 768, 0, 0, -1, 0, -39.2, 0, -1729, -1, 0, -39.2, 0, -1729, 0, 0, 0,
      0, 19.6, 0, 1152, 0, 0, 19.6, 0, 1152, 0;
  const Matrix6 k = ReachabilityMatrix(Linearise({}));
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(k(i, j), printed(i, j), 0.5) << "K(" << i + 1 << "," << j + 1 << ")";
  }
  // "det[K]=-14173478"
  EXPECT_NEAR(k.determinant(), -14173478, 0.5);
}

TEST(Eigenvalues, OfTheGamesOpenLoopAreTwoZerosAndTwoUnstablePairs) {
  // With unit masses and lengths the characteristic polynomial is s^2 (s^4 - 6g s^2 + 6g^2),
  // whose roots are 0, 0 and +-sqrt(g (3 -+ sqrt 3)).
  const double g = 9.8;
  const double slow = std::sqrt(g * (3 - std::sqrt(3.0))), fast = std::sqrt(g * (3 + std::sqrt(3.0)));
  const Poles p = OpenLoopPoles(Linearise({}));
  const double expected[6] = {-fast, -slow, 0, 0, slow, fast};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(p[static_cast<std::size_t>(i)].real(), expected[i], 1e-7) << i;
    EXPECT_NEAR(p[static_cast<std::size_t>(i)].imag(), 0, 1e-7) << i;
  }
}

TEST(Eigenvalues, AreOrderedByRealPartThenImaginaryPart) {
  Matrix6 m = Matrix6::Zero();
  // Blocks [[a, b], [-b, a]] have the eigenvalues a +- ib.
  m.block<2, 2>(0, 0) << -1, 2, -2, -1;
  m.block<2, 2>(2, 2) << -3, 0, 0, 4;
  m.block<2, 2>(4, 4) << -3, 0.5, -0.5, -3;
  const Poles p = Eigenvalues(m);
  const std::complex<double> expected[6] = {{-3, -0.5}, {-3, 0}, {-3, 0.5}, {-1, -2}, {-1, 2}, {4, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(std::abs(p[static_cast<std::size_t>(i)] - expected[i]), 0, 1e-12) << i;
  }
}

TEST(ClosedLoop, AddsTheForceColumnTimesTheGainRow) {
  const LinearModel m = Linearise({});
  const Vector6 k = LessonGains();
  const Matrix6 c = ClosedLoop(m, k);
  // Only the rows where the force acts change: x2' gains k'x, x4' loses it.
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(c(1, j), m.A(1, j) + k(j));
    EXPECT_EQ(c(3, j), m.A(3, j) - k(j));
    for (int i : {0, 2, 4, 5}) EXPECT_EQ(c(i, j), m.A(i, j));
  }
}

TEST(Gains, PassToTheGamesRecordAndBack) {
  Vector6 k;
  k << -86.054694, -102.360366, 355.195306, -72.060366, -994.959561, -263.986131;
  const core::Vector6 g = ToGameGains(k);
  EXPECT_EQ(g[0], 0.0f);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g[static_cast<std::size_t>(i)], static_cast<float>(k(i - 1))) << i;
  EXPECT_EQ(FromGameGains(g), k.cast<float>().cast<double>());
}

TEST(Gains, TheLessonsAreTheGamesOwn) {
  core::SimulationRecord record;
  app::SetInitialModelState(record);
  EXPECT_EQ(ToGameGains(LessonGains()), core::kLessonGains);
  EXPECT_EQ(ParametersOf(record).gravity, static_cast<double>(9.8f));
}

TEST(ModelParameters, ValidOnlyWithPositiveMassesAndLengthsAndFiniteGravity) {
  struct Case {
    const char* name;
    ModelParameters p;
    bool valid, finite;
  };
  const Case cases[] = {
      {"the game's", {}, true, true},
      {"no gravity", {0, 1, 1, 1, 1, 1}, true, true},
      {"negative gravity", {-9.8, 1, 1, 1, 1, 1}, false, true},
      {"infinite gravity", {INFINITY, 1, 1, 1, 1, 1}, false, false},
      {"rod 1 of no length", {9.8, 0, 1, 1, 1, 1}, false, true},
      {"rod 2 negative", {9.8, 1, -1, 1, 1, 1}, false, true},
      {"no cart", {9.8, 1, 1, 0, 1, 1}, false, true},
      {"an infinite cart", {9.8, 1, 1, INFINITY, 1, 1}, false, false},
      {"sphere 1 of no mass", {9.8, 1, 1, 1, 0, 1}, false, true},
      {"sphere 2 not a number", {9.8, 1, 1, 1, 1, NAN}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParametersAreValid(c.p), c.valid) << c.name;
    EXPECT_EQ(ParametersAreFinite(c.p), c.finite) << c.name;
  }
}

}  // namespace
}  // namespace core::lab
