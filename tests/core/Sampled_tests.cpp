// The loop as the game runs it: the zero-order hold against the exponential at 50 digits and
// against the game's own step, the sampled and the delayed loops against the runs they
// predict, their spectral radii, the map z = e^(sT), the report a page shows.
#include <cmath>
#include <gtest/gtest.h>

#include "core/LabRun.h"
#include "core/PolePlacement.h"
#include "core/Sampled.h"

namespace core::lab {
namespace {

// e^(AT) and its input integral for the game's parameters, by mpmath's exponential of the
// augmented matrix at 50 digits (tools/design_reference.py).
const double kAd[6][6] = {
    {1.0, 0.050000000000000003, -0.024700820142761894, -4.1033942720320979e-4, 5.026647227867548e-5,
     5.0196204435799899e-7},
    {0.0, 1.0, -0.99609514400243537, -0.024700820142761894, 0.004031164842660873, 5.026647227867548e-5},
    {0.0, 0.0, 1.0494519067578025, 0.05082118081645078, -0.012400676543659623, -2.0567167564596289e-4},
    {0.0, 0.0, 1.9962214528475316, 1.0494519067578025, -0.50207873684387856, -0.012400676543659623},
    {0.0, 0.0, -0.024801353087319245, -4.1134335129192579e-4, 1.0246505536704832, 0.050409837465158855},
    {0.0, 0.0, -1.0041574736877571, -0.024801353087319245, 0.99206397915977449, 1.0246505536704832},
};
const double kBd[6] = {0.0012551208731456877, 0.050410339427203213, -0.001260245925651117,
                       -0.05082118081645078,  5.129231865170967e-6, 4.1134335129192579e-4};

TEST(SampleModel, EqualsTheExponentialOfTheAugmentedMatrix) {
  const SampledModel m = SampleModel(Linearise({}));
  EXPECT_EQ(m.periodSeconds, kCheckSeconds);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(m.Ad(i, j), kAd[i][j], 1e-15) << i << ", " << j;
    EXPECT_NEAR(m.bd(i), kBd[i], 1e-16) << i;
  }
  // No period, no change; two periods, the square.
  const SampledModel none = SampleModel(Linearise({}), 0);
  EXPECT_EQ(none.Ad, Matrix6::Identity());
  EXPECT_EQ(none.bd, Vector6::Zero());
  const SampledModel twice = SampleModel(Linearise({}), 2 * kCheckSeconds);
  EXPECT_LT((twice.Ad - m.Ad * m.Ad).norm(), 1e-14);
  EXPECT_LT((twice.bd - (m.Ad * m.bd + m.bd)).norm(), 1e-15);
}

// The laws of the cases below: the lesson's, and placements of the poles asked.
Vector6 Placed(const Poles& poles) {
  const PolePlacement p = PlacePoles({}, poles);
  EXPECT_TRUE(p.Ok()) << poles[0];
  return p.gains;
}

TEST(SampleModel, IsWhatTheGamesStepDoesBetweenTwoChecks) {
  // The game's linear model makes one Gill step of 0.05 s in single precision per check: its
  // state at each check is the sampled model's image of the one before, with the force the run
  // applied, to the step's fourth order: the exponential's terms beyond (A T)^4 / 24 are 3.2e-5
  // of the game's start, and 5.8e-6 of bd for each newton (6.5e-4 for the lesson's first force,
  // 118 N). With the delay the force applied is the one of the check before, and the same holds.
  const SampledModel m = SampleModel(Linearise({}));
  for (const bool delay : {false, true}) {
    for (const Vector6& gains : {LessonGains(), Placed({-1, -2, -3, -4, -5, -6})}) {
      LabRunOptions o;
      o.gains = gains;
      o.delayOneCheck = delay;
      const LabRun run = RunLaw(o);
      ASSERT_GT(run.samples.size(), 3u);
      for (std::size_t n = 0; n + 1 < run.samples.size(); ++n) {
        const LabSample& s = run.samples[n];
        const Vector6 predicted = m.Ad * s.x + m.bd * s.force;
        const double size = s.x.norm() + m.bd.norm() * std::abs(s.force);
        EXPECT_LT((run.samples[n + 1].x - predicted).norm(), 5e-4 * size)
            << "check " << n << (delay ? ", delayed" : "");
      }
    }
  }
}

struct LoopCase {
  const char* name;
  Vector6 gains;
  double radius;         // of the sampled loop, by mpmath at 50 digits (tools/design_reference.py)
  double delayedRadius;  // of the delayed loop
};

const LoopCase kLoops[] = {
    {"the lesson's gains", LessonGains(), 0.8691359261, 1.591022329},
    {"the lesson's poles", Placed({-4.8, -4.9, -5.0, -5.1, -5.2, -5.3}), 0.857392682, 1.592922267},
    {"-3 twice, -4 to -7", Placed({-3, -3, -4, -5, -6, -7}), 0.8965025768, 1.505616838},
    {"-2 six times", Placed({-2, -2, -2, -2, -2, -2}), 0.9681623474, 1.018294218},
    {"-10 to -60", Placed({-10, -20, -30, -40, -50, -60}), 47.7672074, 7.910408495},
    {"-1000 and -2 to -6", Placed({-1000, -2, -3, -4, -5, -6}), 79.2017363, 9.041160405},
};

TEST(SampledLoop, HasTheSpectralRadiusComputedAt50Digits) {
  const SampledModel m = SampleModel(Linearise({}));
  for (const LoopCase& c : kLoops) {
    const LoopSpectrum sampled = SampledLoop(m, c.gains);
    ASSERT_EQ(sampled.eigenvalues.size(), 6u) << c.name;
    EXPECT_NEAR(sampled.spectralRadius, c.radius, 1e-7 * c.radius) << c.name;
    double largest = 0;
    for (const auto& z : sampled.eigenvalues) largest = std::max(largest, std::abs(z));
    EXPECT_EQ(sampled.spectralRadius, largest) << c.name;
    EXPECT_EQ(sampled.Stable(), c.radius < 1) << c.name;
    const LoopSpectrum delayed = DelayedLoop(m, c.gains);
    ASSERT_EQ(delayed.eigenvalues.size(), 7u) << c.name;
    EXPECT_NEAR(delayed.spectralRadius, c.delayedRadius, 1e-7 * c.delayedRadius) << c.name;
  }
}

TEST(SampledLoop, SaysWhetherTheGamesRunBalancesOrFalls) {
  // Laws stable in continuous time all: the sampled loop tells which of them the game's run
  // balances, at once or one check late.
  const struct {
    const char* name;
    Vector6 gains;
    bool delayed;
    RunEnd end;
    int checks;
  } cases[] = {
      {"the lesson's gains", LessonGains(), false, RunEnd::Stabilised, 59},
      {"the lesson's gains one check late", LessonGains(), true, RunEnd::Fallen, 5},
      {"-3 twice, -4 to -7", Placed({-3, -3, -4, -5, -6, -7}), false, RunEnd::Stabilised, 0},
      {"-10 to -60", Placed({-10, -20, -30, -40, -50, -60}), false, RunEnd::Fallen, 2},
      {"-1000 and -2 to -6", Placed({-1000, -2, -3, -4, -5, -6}), false, RunEnd::Fallen, 2},
  };
  const SampledModel m = SampleModel(Linearise({}));
  for (const auto& c : cases) {
    LabRunOptions o;
    o.gains = c.gains;
    o.delayOneCheck = c.delayed;
    const RunOutcome outcome = RunOutcomeOf(o);
    EXPECT_EQ(outcome.end, c.end) << c.name;
    if (c.checks > 0) {
      EXPECT_EQ(outcome.checks, c.checks) << c.name;
    }
    const LoopSpectrum loop = c.delayed ? DelayedLoop(m, c.gains) : SampledLoop(m, c.gains);
    EXPECT_EQ(loop.Stable(), c.end == RunEnd::Stabilised) << c.name;
  }
}

TEST(DelayedLoop, IsTheStateWithTheHeldForce) {
  // [x; u] with u the force held over the coming step: the delayed run starts with none held,
  // and from check to check its state and force are the augmented matrix's image of the ones
  // before (the state to the step's fourth order, as above; the force is the law's value at
  // the check before, in single precision).
  const SampledModel m = SampleModel(Linearise({}));
  LabRunOptions o;
  o.gains = LessonGains();
  o.delayOneCheck = true;
  const LabRun run = RunLaw(o);
  Eigen::Matrix<double, 7, 7> loop = Eigen::Matrix<double, 7, 7>::Zero();
  loop.topLeftCorner<6, 6>() = m.Ad;
  loop.topRightCorner<6, 1>() = m.bd;
  loop.bottomLeftCorner<1, 6>() = o.gains.transpose();
  ASSERT_GT(run.samples.size(), 3u);
  EXPECT_EQ(run.samples[0].force, 0);
  // The last sample, where the run ended, applies no force.
  for (std::size_t n = 0; n + 2 < run.samples.size(); ++n) {
    Eigen::Matrix<double, 7, 1> z;
    z << run.samples[n].x, run.samples[n].force;
    const Eigen::Matrix<double, 7, 1> next = loop * z;
    const double size = z.head<6>().norm() + m.bd.norm() * std::abs(z(6));
    EXPECT_LT((next.head<6>() - run.samples[n + 1].x).norm(), 5e-4 * size) << n;
    EXPECT_NEAR(next(6), run.samples[n + 1].force, 1e-6 * o.gains.cwiseAbs().dot(z.head<6>().cwiseAbs())) << n;
  }
  // The same matrix as the one whose eigenvalues DelayedLoop gives.
  const Eigen::EigenSolver<Eigen::Matrix<double, 7, 7>> solver(loop, false);
  EXPECT_NEAR(solver.eigenvalues().cwiseAbs().maxCoeff(), DelayedLoop(m, o.gains).spectralRadius, 1e-12);
}

TEST(MapPolesToZ, TakesEachPoleToTheExponentialOfItOverAPeriod) {
  const Poles z = MapPolesToZ({{{-4.8, 0}, {-1, 2}, {-1, -2}, {0, 0}, {-100, 0}, {-20, 62.831853071795862}}});
  EXPECT_NEAR(z[0].real(), std::exp(-0.24), 1e-16);
  EXPECT_EQ(z[0].imag(), 0);
  EXPECT_NEAR(std::abs(z[1] - std::exp(-0.05) * std::complex<double>(std::cos(0.1), std::sin(0.1))), 0, 1e-16);
  EXPECT_EQ(z[2], std::conj(z[1]));
  EXPECT_EQ(z[3], std::complex<double>(1, 0));
  EXPECT_NEAR(std::abs(z[4]), std::exp(-5.0), 1e-18);
  // A pole turning at the rate of the checks comes back on the real axis: the checks cannot see
  // it turn.
  EXPECT_NEAR(z[5].real(), std::exp(-1.0) * std::cos(3.14159265358979323846), 1e-15);
  EXPECT_NEAR(z[5].imag(), 0, 1e-15);
  // A slower period, another map.
  EXPECT_NEAR(MapPolesToZ({-1, -1, -1, -1, -1, -1}, 0.5)[0].real(), std::exp(-0.5), 1e-16);
}

TEST(ReportLoop, WarnsWhenTheHoldUndoesAStableDesign) {
  const struct {
    const char* name;
    Vector6 gains;
    bool continuousStable;
    bool sampledWarning;
    bool delayedWarning;
  } cases[] = {
      {"the lesson's gains", LessonGains(), true, false, true},
      {"-10 to -60", Placed({-10, -20, -30, -40, -50, -60}), true, true, true},
      {"-1000 and -2 to -6", Placed({-1000, -2, -3, -4, -5, -6}), true, true, true},
      {"the lesson's gains with the signs turned", -LessonGains(), false, false, false},
      {"no law", Vector6::Zero(), false, false, false},
  };
  for (const auto& c : cases) {
    const LoopReport r = ReportLoop({}, c.gains);
    EXPECT_EQ(r.continuous, ClosedLoopPoles(Linearise({}), c.gains)) << c.name;
    EXPECT_EQ(r.continuousStable, c.continuousStable) << c.name;
    EXPECT_EQ(r.SampledWarning(), c.sampledWarning) << c.name;
    EXPECT_EQ(r.DelayedWarning(), c.delayedWarning) << c.name;
    const SampledModel m = SampleModel(Linearise({}));
    EXPECT_EQ(r.sampled.spectralRadius, SampledLoop(m, c.gains).spectralRadius) << c.name;
    EXPECT_EQ(r.delayed.spectralRadius, DelayedLoop(m, c.gains).spectralRadius) << c.name;
  }
}

}  // namespace
}  // namespace core::lab
