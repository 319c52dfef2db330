// The law on an observer's estimate: the sensors' numbers, the observer's step, the runs with
// and without noise against the law's own run and against an independent computation of the
// game's arithmetic, the random force, and the pendulum other than the design's.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

#include "core/LabRun.h"
#include "core/Observer.h"

namespace core::lab {
namespace {

std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

constexpr double kPiDouble = 3.14159265358979323846;

GameObserverGains TwiceTheLessonsPoles() {
  const ObserverDesign d = PlaceObserverPolesInS({}, {-9.6, -9.8, -10, -10.2, -10.4, -10.6});
  EXPECT_TRUE(d.Ok());
  return ToGameObserverGains(d.gains);
}

GameObserverGains DefaultKalman() {
  const ObserverDesign d = DesignKalmanFilter({}, NoiseSettings{}, kDefaultAccelerationWeight);
  EXPECT_TRUE(d.Ok());
  return ToGameObserverGains(d.gains);
}

LabRunOptions Observed(const GameObserverGains& gains, std::uint64_t seed) {
  LabRunOptions o;
  o.observed = true;
  o.observerGains = gains;
  o.noise.seed = seed;
  return o;
}

NoiseSettings Silent() {
  NoiseSettings n;
  n.positionMetres = n.angle1Degrees = n.angle2Degrees = 0;
  return n;
}

TEST(Sensors, AddTheGeneratorsNumbersTimesTheDeviations) {
  NoiseSettings noise;
  noise.disturbanceKgp = 2;
  noise.seed = 77;
  Sensors sensors(noise);
  NoiseGenerator g(77);
  const double x1 = 0.25, x3 = -0.0872665, x5 = 0.05;
  for (int check = 0; check < 50; ++check) {
    const Reading r = sensors.Read(x1, x3, x5);
    EXPECT_EQ(r.y[0], static_cast<float>(x1 + 0.001 * g.Normal()));
    EXPECT_EQ(r.y[1], static_cast<float>(x3 + 0.1 * kPiDouble / 180 * g.Normal()));
    EXPECT_EQ(r.y[2], static_cast<float>(x5 + 0.1 * kPiDouble / 180 * g.Normal()));
    EXPECT_EQ(r.disturbanceN, static_cast<float>(2 * 9.8 * g.Normal()));
  }
}

TEST(Sensors, GiveTheSameForceWithAndWithoutTheirNoise) {
  NoiseSettings noisy;
  noisy.disturbanceKgp = 1;
  NoiseSettings quiet = Silent();
  quiet.disturbanceKgp = 1;
  Sensors a(noisy), b(quiet);
  for (int check = 0; check < 20; ++check) {
    const Reading ra = a.Read(0, 0, 0), rb = b.Read(0, 0, 0);
    EXPECT_EQ(ra.disturbanceN, rb.disturbanceN);
    EXPECT_NE(ra.y[0], 0);
    EXPECT_EQ(rb.y[0], 0);
  }
  // Without any deviation, the state itself and no force.
  Sensors none(Silent());
  const Reading r = none.Read(0.1, 0.2, 0.3);
  EXPECT_EQ(r.y, (Measured{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(r.disturbanceN, 0);
}

TEST(StateObserver, StartsFromTheMeasurementsThenPredictsAndCorrects) {
  const SimulationRecord design = ModelRecordOf(LabRunOptions{});
  GameObserverGains m{};
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = 0.1f * static_cast<float>(k + 1);
  StateObserver observer(design, m);
  const State& first = observer.Update({0.01f, -0.08f, 0.09f}, 123);
  EXPECT_EQ(first, (State{0, 0.01f, 0, -0.08f, 0, 0.09f, 0}));
  // The next: the game's step with the force applied since, then the gains on what is left.
  State x = first;
  core::Vector6 q{};
  float t = 0;
  GillStep(design, kCoefficients, x, q, t, 20);
  const Measured y = {0.02f, -0.07f, 0.1f};
  const float r[3] = {y[0] - x[1], y[1] - x[3], y[2] - x[5]};
  const State& second = observer.Update(y, 20);
  for (std::size_t i = 1; i <= 6; ++i) {
    const std::size_t row = 3 * (i - 1);
    EXPECT_EQ(second[i], x[i] + ((m[row] * r[0] + m[row + 1] * r[1]) + m[row + 2] * r[2])) << i;
  }
}

TEST(ObservedRun, WithExactMeasurementsIsTheLawsOwnRunBitForBit) {
  // The estimate starts at the game's start (the rods measured, at rest), and the observer's
  // step is the pendulum's: it never parts from the state, whatever its gains.
  const LabRun own = RunLaw(LabRunOptions{});
  const GameObserverGains deadbeat = ToGameObserverGains(PlaceObserverPoles({}, {0, 0, 0, 0, 0, 0}).gains);
  for (const GameObserverGains& gains : {TwiceTheLessonsPoles(), DefaultKalman(), deadbeat}) {
    LabRunOptions o = Observed(gains, 1);
    o.noise = Silent();
    const LabRun run = RunLaw(o);
    EXPECT_EQ(run.outcome, own.outcome);
    ASSERT_EQ(run.samples.size(), own.samples.size());
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
      EXPECT_EQ(run.samples[i].x, own.samples[i].x) << i;
      EXPECT_EQ(run.samples[i].force, own.samples[i].force) << i;
      if (run.samples[i].observed) {
        EXPECT_EQ(run.samples[i].estimate, own.samples[i].x) << i;
      }
    }
  }
  EXPECT_EQ(own.outcome.checks, 59);
}

TEST(ObservedRun, WithTheDefaultNoiseEndsAsAnIndependentComputationSays) {
  // The game's arithmetic, the sensors and the observer in NumPy's single precision, operation
  // for operation, with gains computed at 50 digits (tools/observer_reference.py).
  struct Case {
    const char* name;
    GameObserverGains gains;
    std::uint64_t seed;
    double mass2Factor;
    RunOutcome outcome;
  };
  const Case cases[] = {
      {"twice the lesson's poles, seed 1", TwiceTheLessonsPoles(), 1, 1, {RunEnd::TimeLimit, FallTest::None, 3202}},
      {"twice the lesson's poles, seed 2", TwiceTheLessonsPoles(), 2, 1, {RunEnd::Stabilised, FallTest::None, 437}},
      {"twice the lesson's poles, seed 3", TwiceTheLessonsPoles(), 3, 1, {RunEnd::Stabilised, FallTest::None, 355}},
      {"Kalman, seed 1", DefaultKalman(), 1, 1, {RunEnd::Stabilised, FallTest::None, 883}},
      {"Kalman, seed 2", DefaultKalman(), 2, 1, {RunEnd::Stabilised, FallTest::None, 83}},
      {"Kalman, seed 3", DefaultKalman(), 3, 1, {RunEnd::Stabilised, FallTest::None, 840}},
      {"Kalman, sphere 2 x1.3, seed 1", DefaultKalman(), 1, 1.3, {RunEnd::TimeLimit, FallTest::None, 3202}},
      {"Kalman, sphere 2 x1.3, seed 2", DefaultKalman(), 2, 1.3, {RunEnd::Stabilised, FallTest::None, 197}},
      {"Kalman, sphere 2 x1.3, seed 3", DefaultKalman(), 3, 1.3, {RunEnd::Stabilised, FallTest::None, 637}},
  };
  for (const Case& c : cases) {
    LabRunOptions o = Observed(c.gains, c.seed);
    o.factors.mass2 = c.mass2Factor;
    EXPECT_EQ(RunOutcomeOf(o), c.outcome) << c.name;
  }
}

TEST(ObservedRun, TheSameSeedGivesTheSameRunBitForBitAndAnotherAnother) {
  for (const ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    LabRunOptions o = Observed(DefaultKalman(), 12345);
    o.model = model;
    o.noise.disturbanceKgp = 0.2;
    const LabRun a = RunLaw(o), b = RunLaw(o);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
      EXPECT_EQ(a.samples[i].x, b.samples[i].x) << i;
      EXPECT_EQ(a.samples[i].estimate, b.samples[i].estimate) << i;
      EXPECT_EQ(a.samples[i].measured, b.samples[i].measured) << i;
      EXPECT_EQ(a.samples[i].force, b.samples[i].force) << i;
      EXPECT_EQ(a.samples[i].disturbance, b.samples[i].disturbance) << i;
    }
    o.noise.seed = 12346;
    const LabRun c = RunLaw(o);
    EXPECT_NE(c.samples[1].x, a.samples[1].x);
  }
}

TEST(ObservedRun, KeepsTheMeasurementsAndTheEstimateOfEveryCheckTheLawActsAt) {
  const LabRun run = RunLaw(Observed(TwiceTheLessonsPoles(), 2));
  ASSERT_EQ(run.outcome.end, RunEnd::Stabilised);
  double errorSquares = 0;
  for (std::size_t i = 0; i + 1 < run.samples.size(); ++i) {
    const LabSample& s = run.samples[i];
    ASSERT_TRUE(s.observed) << i;
    errorSquares += std::pow(s.measured[1] - s.x(2), 2);
    // The force is the law's on the estimate.
    EXPECT_EQ(s.force, ControlLaw(kLessonGains, ToGameVector(s.estimate))) << i;
    EXPECT_EQ(s.disturbance, 0);
  }
  // Rod 1's sensor is off by its deviation, 0.1 degrees, in the mean square.
  const double rms = std::sqrt(errorSquares / static_cast<double>(run.samples.size() - 1));
  EXPECT_NEAR(rms * 180 / kPiDouble, 0.1, 0.01);
  EXPECT_FALSE(run.samples.back().observed);
  // At the time limit the last check still measures and estimates, for the force asked for.
  const LabRun limited = RunLaw(Observed(TwiceTheLessonsPoles(), 1));
  ASSERT_EQ(limited.outcome.end, RunEnd::TimeLimit);
  EXPECT_TRUE(limited.samples.back().observed);
  EXPECT_EQ(limited.samples.back().force, 0);
}

TEST(ObservedRun, TheEstimateCatchesUpWithSpeedsItDoesNotKnowAtTheObserversPace) {
  // From a start with the rods turning, the estimate begins with the speeds at 0. Its error then
  // goes its own way whatever the law does (the observer's step is the pendulum's) and shrinks
  // as its poles say: by about 0.6 per check for twice the lesson's poles, which leaves 3% after
  // ten checks (0.6^10 is 0.6%, but six poles so near one another add to each other's
  // transient); the deadbeat observer's, after two checks, is the rounding of single precision.
  struct Case {
    const char* name;
    GameObserverGains gains;
    int checks;
    double left;  // the largest speed error after `checks` checks, against the first
  };
  const Case cases[] = {
      {"twice the lesson's poles", TwiceTheLessonsPoles(), 10, 0.05},
      {"deadbeat", ToGameObserverGains(PlaceObserverPoles({}, {0, 0, 0, 0, 0, 0}).gains), 2, 1e-5},
  };
  for (const Case& c : cases) {
    LabRunOptions o = Observed(c.gains, 1);
    o.noise = Silent();
    o.start.rate1 = 0.3;
    o.start.rate2 = -0.2;
    const LabRun run = RunLaw(o);
    ASSERT_GT(run.samples.size(), static_cast<std::size_t>(c.checks));
    const auto speedError = [&run](std::size_t i) {
      const Vector6 e = run.samples[i].x - run.samples[i].estimate;
      return std::max({std::fabs(e(1)), std::fabs(e(3)), std::fabs(e(5))});
    };
    EXPECT_NEAR(speedError(0), 0.3, 1e-6) << c.name;
    EXPECT_LT(speedError(static_cast<std::size_t>(c.checks)), c.left * speedError(0)) << c.name;
  }
}

TEST(ObservedRun, PushesThePendulumWithTheRandomForceTheObserverDoesNotKnow) {
  LabRunOptions o;
  o.noise = Silent();
  o.noise.disturbanceKgp = 0.5;
  o.noise.seed = 9;
  const LabRun run = RunLaw(o);
  // The game's run with the same forces by hand: the law's, plus the random force.
  const SimulationRecord r = ModelRecordOf(o);
  State x = InitialState(r);
  core::Vector6 q{};
  float t = 0;
  Sensors sensors(o.noise);
  std::size_t i = 0;
  for (; !IsStabilised(x) && !HasFallen(r, x, true) && t < 160; ++i) {
    ASSERT_LT(i + 1, run.samples.size());
    const float u = ControlLaw(kLessonGains, x);
    const Reading reading = sensors.Read(x[1], x[3], x[5]);
    EXPECT_EQ(run.samples[i].force, u) << i;
    EXPECT_EQ(run.samples[i].disturbance, reading.disturbanceN) << i;
    for (std::size_t k = 1; k <= 6; ++k) EXPECT_EQ(Bits(static_cast<float>(run.samples[i].x(k - 1))), Bits(x[k]));
    GillStep(r, kCoefficients, x, q, t, u + reading.disturbanceN);
  }
  EXPECT_EQ(run.samples.size(), i + 1);
  EXPECT_FALSE(run.samples[0].observed);
  EXPECT_NE(run.samples[0].disturbance, 0);
}

TEST(ParameterFactors, MakeTheRunsPendulumTheDesignsTimesThem) {
  LabRunOptions o;
  o.factors.length1 = 1.2;
  o.factors.mass2 = 1.3;
  o.factors.cartMass = 0.5;
  const ModelParameters p = PendulumParameters(o);
  EXPECT_EQ(p.gravity, 9.8);
  EXPECT_EQ(p.length1, 1.2);
  EXPECT_EQ(p.length2, 1);
  EXPECT_EQ(p.cartMass, 0.5);
  EXPECT_EQ(p.mass2, 1.3);
  EXPECT_EQ(ModelRecordOf(o).mass2, 1.3f);
  EXPECT_EQ(DesignRecordOf(o).mass2, 1);
  // A run on it is the run whose design is that pendulum, on both models.
  for (const ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    o.model = model;
    LabRunOptions same = o;
    same.parameters = p;
    same.factors = ParameterFactors{};
    const LabRun a = RunLaw(o), b = RunLaw(same);
    EXPECT_EQ(a.outcome, b.outcome);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (std::size_t i = 0; i < a.samples.size(); ++i) EXPECT_EQ(a.samples[i].x, b.samples[i].x) << i;
  }
  // The lesson's law holds sphere 2 30% heavier, but not rod 1 40% shorter (the game's
  // arithmetic in NumPy gives the same ends, at the same checks).
  LabRunOptions heavier;
  heavier.factors.mass2 = 1.3;
  EXPECT_EQ(RunOutcomeOf(heavier), (RunOutcome{RunEnd::Stabilised, FallTest::None, 70}));
  LabRunOptions shorter;
  shorter.factors.length1 = 0.6;
  EXPECT_EQ(RunOutcomeOf(shorter).end, RunEnd::Fallen);
  EXPECT_EQ(RunOutcomeOf(shorter).checks, 4);
}

TEST(OptionsAreValid, HoldTheFactorsTheNoiseAndTheObserversGains) {
  struct Case {
    const char* name;
    void (*change)(LabRunOptions&);
    bool valid;
  };
  const Case cases[] = {
      {"the default", [](LabRunOptions&) {}, true},
      {"a factor of 2", [](LabRunOptions& o) { o.factors.mass1 = 2; }, true},
      {"a factor of 0", [](LabRunOptions& o) { o.factors.length2 = 0; }, false},
      {"a negative factor", [](LabRunOptions& o) { o.factors.cartMass = -1; }, false},
      {"a factor that is no number", [](LabRunOptions& o) { o.factors.length1 = NAN; }, false},
      {"a negative deviation", [](LabRunOptions& o) { o.noise.angle1Degrees = -0.1; }, false},
      {"an infinite disturbance", [](LabRunOptions& o) { o.noise.disturbanceKgp = INFINITY; }, false},
      {"a gain that is no number", [](LabRunOptions& o) { o.observerGains[4] = NAN; }, false},
  };
  for (const Case& c : cases) {
    LabRunOptions o;
    c.change(o);
    EXPECT_EQ(OptionsAreValid(o), c.valid) << c.name;
  }
}

}  // namespace
}  // namespace core::lab
