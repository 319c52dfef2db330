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
  NoiseGenerator measuring(77, 0), pushing(77, 1);
  const double x1 = 0.25, x3 = -0.0872665, x5 = 0.05;
  // The deviations in single precision, as a record keeps them.
  const double position = 0.001f, angle = static_cast<double>(0.1f) * kPiDouble / 180;
  for (int check = 0; check < 50; ++check) {
    const Reading r = sensors.Read(x1, x3, x5);
    EXPECT_EQ(r.y[0], static_cast<float>(x1 + position * measuring.Normal()));
    EXPECT_EQ(r.y[1], static_cast<float>(x3 + angle * measuring.Normal()));
    EXPECT_EQ(r.y[2], static_cast<float>(x5 + angle * measuring.Normal()));
    EXPECT_EQ(r.disturbanceN, static_cast<float>(2 * 9.8 * pushing.Normal()));
  }
}

TEST(Sensors, GiveTheSameNoiseWithAndWithoutTheForceAndTheSameForceWithAndWithoutTheNoise) {
  NoiseSettings both;
  both.disturbanceKgp = 1;
  NoiseSettings noiseOnly;
  NoiseSettings forceOnly = Silent();
  forceOnly.disturbanceKgp = 1;
  Sensors a(both), b(noiseOnly), c(forceOnly);
  for (int check = 0; check < 20; ++check) {
    const Reading ra = a.Read(0, 0, 0), rb = b.Read(0, 0, 0), rc = c.Read(0, 0, 0);
    EXPECT_EQ(ra.y, rb.y);
    EXPECT_EQ(ra.disturbanceN, rc.disturbanceN);
    EXPECT_NE(ra.y[0], 0);
    EXPECT_EQ(rb.disturbanceN, 0);
    EXPECT_EQ(rc.y[0], 0);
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
  // The next: the step's matrix with the force applied since, then the gains on what is left.
  const State x = first;
  const StepMatrix step = StepMatrixOf(design);
  State predicted{};
  for (std::size_t i = 1; i <= 6; ++i) {
    float p = step.g[i - 1][0] * x[1];
    for (std::size_t j = 2; j <= 6; ++j) p = p + step.g[i - 1][j - 1] * x[j];
    predicted[i] = p + step.force[i - 1] * 20.0f;
  }
  const Measured y = {0.02f, -0.07f, 0.1f};
  const float r[3] = {y[0] - predicted[1], y[1] - predicted[3], y[2] - predicted[5]};
  const State& second = observer.Update(y, 20);
  for (std::size_t i = 1; i <= 6; ++i) {
    const std::size_t row = 3 * (i - 1);
    EXPECT_EQ(second[i], predicted[i] + ((m[row] * r[0] + m[row + 1] * r[1]) + m[row + 2] * r[2])) << i;
  }
}

TEST(ObservedRun, WithExactMeasurementsFollowsTheStateAndEndsAsTheLawsOwnRun) {
  // The estimate starts at the game's start (the rods measured, at rest), and the observer's
  // step is the pendulum's own, in single precision: it never parts from the state by more than
  // rounding, whatever its gains.
  const LabRun own = RunLaw(LabRunOptions{});
  const GameObserverGains deadbeat = ToGameObserverGains(PlaceObserverPoles({}, {0, 0, 0, 0, 0, 0}).gains);
  for (const GameObserverGains& gains : {TwiceTheLessonsPoles(), DefaultKalman(), deadbeat}) {
    LabRunOptions o = Observed(gains, 1);
    o.noise = Silent();
    const LabRun run = RunLaw(o);
    EXPECT_EQ(run.outcome, own.outcome);
    ASSERT_EQ(run.samples.size(), own.samples.size());
    ASSERT_EQ(run.sensed.size(), run.samples.size());
    for (std::size_t i = 0; i + 1 < run.samples.size(); ++i) {
      const Vector6 error = FromGameVector(run.sensed[i].estimate) - run.samples[i].x;
      EXPECT_LT(error.cwiseAbs().maxCoeff(), 2e-6) << i;
      EXPECT_NEAR(run.samples[i].force, own.samples[i].force, 2e-4) << i;
    }
  }
  EXPECT_EQ(own.outcome.checks, 59);
}

TEST(StepMatrix, IsTheGamesStepToSinglePrecision) {
  // From states of the lesson's run and others, G x + g u against the game's own Gill step.
  for (const ModelParameters& p : {ModelParameters{}, ModelParameters{9.81, 0.5, 0.8, 2.0, 0.3, 0.7}}) {
    LabRunOptions o;
    o.parameters = p;
    const SimulationRecord r = ModelRecordOf(o);
    const StepMatrix m = StepMatrixOf(r);
    NoiseGenerator g(8);
    for (int k = 0; k < 200; ++k) {
      const State x{0,
                    static_cast<float>(g.Normal() * 0.3),
                    static_cast<float>(g.Normal()),
                    static_cast<float>(g.Normal() * 0.2),
                    static_cast<float>(g.Normal()),
                    static_cast<float>(g.Normal() * 0.2),
                    static_cast<float>(g.Normal())};
      const float u = static_cast<float>(g.Normal() * 50);
      State next = x;
      core::Vector6 q{};
      float t = 0;
      GillStep(r, kCoefficients, next, q, t, u);
      for (std::size_t i = 0; i < 6; ++i) {
        double predicted = m.force[i] * static_cast<double>(u);
        double size = std::fabs(predicted);
        for (std::size_t j = 0; j < 6; ++j) {
          predicted += m.g[i][j] * static_cast<double>(x[j + 1]);
          size += std::fabs(m.g[i][j] * static_cast<double>(x[j + 1]));
        }
        EXPECT_NEAR(predicted, next[i + 1], 4e-7 * size) << k << ", x" << i + 1;
      }
    }
  }
  // On the game's pendulum its entries are the exponential's to the step's fourth order: within
  // 2.1e-4 (of entries up to 2), and 4.5e-6 per newton.
  const StepMatrix m = StepMatrixOf(ModelRecordOf(LabRunOptions{}));
  const SampledModel s = SampleModel(Linearise({}));
  double worst = 0, worstForce = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) worst = std::max(worst, std::fabs(m.g[i][j] - s.Ad(i, j)));
    worstForce = std::max(worstForce, std::fabs(m.force[i] - s.bd(i)));
  }
  EXPECT_GT(worst, 0);
  EXPECT_LT(worst, 2.5e-4);
  EXPECT_LT(worstForce, 5e-6);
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
      {"twice the lesson's poles, seed 1", TwiceTheLessonsPoles(), 1, 1, {RunEnd::Stabilised, FallTest::None, 370}},
      {"twice the lesson's poles, seed 2", TwiceTheLessonsPoles(), 2, 1, {RunEnd::Stabilised, FallTest::None, 277}},
      {"twice the lesson's poles, seed 3", TwiceTheLessonsPoles(), 3, 1, {RunEnd::Stabilised, FallTest::None, 131}},
      {"Kalman, seed 1", DefaultKalman(), 1, 1, {RunEnd::Stabilised, FallTest::None, 1022}},
      {"Kalman, seed 2", DefaultKalman(), 2, 1, {RunEnd::Stabilised, FallTest::None, 1113}},
      {"Kalman, seed 3", DefaultKalman(), 3, 1, {RunEnd::Stabilised, FallTest::None, 428}},
      {"Kalman, sphere 2 x1.3, seed 1", DefaultKalman(), 1, 1.3, {RunEnd::TimeLimit, FallTest::None, 3202}},
      {"Kalman, sphere 2 x1.3, seed 2", DefaultKalman(), 2, 1.3, {RunEnd::TimeLimit, FallTest::None, 3202}},
      {"Kalman, sphere 2 x1.3, seed 3", DefaultKalman(), 3, 1.3, {RunEnd::Stabilised, FallTest::None, 399}},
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
      EXPECT_EQ(a.sensed[i].estimate, b.sensed[i].estimate) << i;
      EXPECT_EQ(a.sensed[i].measured, b.sensed[i].measured) << i;
      EXPECT_EQ(a.samples[i].force, b.samples[i].force) << i;
      EXPECT_EQ(a.sensed[i].disturbance, b.sensed[i].disturbance) << i;
    }
    o.noise.seed = 12346;
    const LabRun c = RunLaw(o);
    EXPECT_NE(c.samples[1].x, a.samples[1].x);
  }
}

TEST(ObservedRun, KeepsTheMeasurementsAndTheEstimateOfEveryCheckTheLawActsAt) {
  const LabRun run = RunLaw(Observed(TwiceTheLessonsPoles(), 2));
  ASSERT_EQ(run.outcome.end, RunEnd::Stabilised);
  ASSERT_EQ(run.sensed.size(), run.samples.size());
  double errorSquares = 0;
  for (std::size_t i = 0; i + 1 < run.samples.size(); ++i) {
    const LabSample& s = run.samples[i];
    const SensedSample& sensed = run.sensed[i];
    ASSERT_TRUE(sensed.observed) << i;
    errorSquares += std::pow(sensed.measured[1] - s.x(2), 2);
    // The force is the law's on the estimate.
    EXPECT_EQ(s.force, ControlLaw(kLessonGains, sensed.estimate)) << i;
    EXPECT_EQ(sensed.disturbance, 0);
  }
  // Rod 1's sensor is off by its deviation, 0.1 degrees, in the mean square.
  const double rms = std::sqrt(errorSquares / static_cast<double>(run.samples.size() - 1));
  EXPECT_NEAR(rms * 180 / kPiDouble, 0.1, 0.01);
  EXPECT_FALSE(run.sensed.back().observed);
  // At the time limit the last check still measures and estimates, for the force asked for.
  LabRunOptions heavier = Observed(DefaultKalman(), 1);
  heavier.factors.mass2 = 1.3;
  const LabRun limited = RunLaw(heavier);
  ASSERT_EQ(limited.outcome.end, RunEnd::TimeLimit);
  EXPECT_TRUE(limited.sensed.back().observed);
  EXPECT_EQ(limited.samples.back().force, 0);
  // A run that neither observes nor is pushed keeps nothing of the kind.
  EXPECT_TRUE(RunLaw(LabRunOptions{}).sensed.empty());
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
      const Vector6 e = run.samples[i].x - FromGameVector(run.sensed[i].estimate);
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
    EXPECT_EQ(run.sensed[i].disturbance, reading.disturbanceN) << i;
    for (std::size_t k = 1; k <= 6; ++k) EXPECT_EQ(Bits(static_cast<float>(run.samples[i].x(k - 1))), Bits(x[k]));
    GillStep(r, kCoefficients, x, q, t, u + reading.disturbanceN);
  }
  EXPECT_EQ(run.samples.size(), i + 1);
  EXPECT_FALSE(run.sensed[0].observed);
  EXPECT_NE(run.sensed[0].disturbance, 0);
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
