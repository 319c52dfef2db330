// The laboratory's runs: the game's linear run bit for bit, its ends and fall tests, the force
// options (limit, typed rounding, delay), the full model against the linear one.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "core/LabRun.h"
#include "core/Observer.h"

namespace core::lab {
namespace {

std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

LabRunOptions LessonRun(ModelKind model) {
  LabRunOptions o;
  o.model = model;
  o.trackLimit = false;  // the lesson's run, like the introduction's, has no track limit
  return o;
}

TEST(RunLaw, OnTheLinearModelIsTheGamesRunBitForBit) {
  // The game's own functions in the game's order, check by check.
  for (const Vector6& gains : {LessonGains(), Vector6(-40, -60, 380, -30, -800, -200), Vector6::Zero().eval()}) {
    LabRunOptions o = LessonRun(ModelKind::Linear);
    o.gains = gains;
    const LabRun mine = RunLaw(o);
    core::SimulationRecord r;
    r.gravity = 9.8f;
    r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
    r.initialAngle1 = -5;
    r.initialAngle2 = 5;
    const core::Coefficients c = core::kCoefficients;
    const core::Vector6 k = ToGameGains(gains);
    core::State x = core::InitialState(r);
    core::Vector6 q{};
    float t = 0;
    std::size_t check = 0;
    for (; !core::IsStabilised(x) && !core::HasFallen(r, x, false); ++check) {
      ASSERT_LT(check + 1, mine.samples.size());
      const float u = core::ControlLaw(k, x);
      const LabSample& s = mine.samples[check];
      EXPECT_EQ(s.t, t) << check;
      EXPECT_EQ(s.force, u) << check;
      for (std::size_t i = 1; i <= 6; ++i)
        EXPECT_EQ(Bits(static_cast<float>(s.x(static_cast<int>(i) - 1))), Bits(x[i])) << check;
      core::GillStep(r, c, x, q, t, u);
    }
    EXPECT_EQ(mine.samples.size(), check + 1);
    EXPECT_EQ(mine.outcome.checks, static_cast<int>(check + 1));
    EXPECT_EQ(mine.samples.back().force, 0);
    for (std::size_t i = 1; i <= 6; ++i)
      EXPECT_EQ(static_cast<float>(mine.samples.back().x(static_cast<int>(i) - 1)), x[i]);
  }
}

struct EndCase {
  const char* name;
  ModelKind model;
  Vector6 gains;
  bool trackLimit;
  RunOutcome outcome;
};

TEST(RunLaw, EndsAsTheGamesRunsEnd) {
  const EndCase cases[] = {
      // The lesson's run: stabilised at the 59th check (t = 2.9 s).
      {"the lesson's law", ModelKind::Linear, LessonGains(), false, {RunEnd::Stabilised, FallTest::None, 59}},
      {"the lesson's law, track limit",
       ModelKind::Linear,
       LessonGains(),
       true,
       {RunEnd::Stabilised, FallTest::None, 59}},
      // The opposite law throws it down after 3 steps, at the 4th check.
      {"the opposite law", ModelKind::Linear, -LessonGains(), false, {RunEnd::Fallen, FallTest::Rod1, 4}},
      // ... but in a game its cart leaves the track a check earlier.
      {"the opposite law, track limit", ModelKind::Linear, -LessonGains(), true, {RunEnd::Fallen, FallTest::Track, 3}},
      // The introduction's fall without force: the 12th check.
      {"no force", ModelKind::Linear, Vector6::Zero(), false, {RunEnd::Fallen, FallTest::Rod1, 12}},
      {"the lesson's law, full model",
       ModelKind::Nonlinear,
       LessonGains(),
       false,
       {RunEnd::Stabilised, FallTest::None, 54}},
      {"the opposite law, full model",
       ModelKind::Nonlinear,
       -LessonGains(),
       false,
       {RunEnd::Fallen, FallTest::Ground, 7}},
      {"no force, full model", ModelKind::Nonlinear, Vector6::Zero(), false, {RunEnd::Fallen, FallTest::Rod1, 16}},
  };
  for (const EndCase& c : cases) {
    LabRunOptions o = LessonRun(c.model);
    o.gains = c.gains;
    o.trackLimit = c.trackLimit;
    const LabRun run = RunLaw(o);
    EXPECT_EQ(run.outcome.end, c.outcome.end) << c.name;
    EXPECT_EQ(run.outcome.fall, c.outcome.fall) << c.name;
    EXPECT_EQ(run.outcome.checks, c.outcome.checks) << c.name;
    EXPECT_EQ(RunOutcomeOf(o), run.outcome) << c.name;
    EXPECT_EQ(static_cast<int>(run.samples.size()), run.outcome.checks) << c.name;
  }
}

TEST(RunLaw, TheLessonsRunKeepsItsCartWithinAboutThirtySixCentimetres) {
  const LabRun run = RunLaw(LessonRun(ModelKind::Linear));
  EXPECT_NEAR(run.samples.back().t, 2.9, 1e-5);
  EXPECT_NEAR(run.samples.back().x(0), -0.00085, 0.000005);
  EXPECT_NEAR(run.largestDistance, 0.357, 0.001);
  double widest = 0, strongest = 0;
  for (const LabSample& s : run.samples) {
    widest = std::max(widest, std::abs(s.x(0)));
    strongest = std::max(strongest, std::abs(s.force));
  }
  EXPECT_EQ(run.largestDistance, widest);
  EXPECT_EQ(run.largestForce, strongest);
  EXPECT_NEAR(run.largestForce / kNewtonsPerKilogramForce, 12.0, 0.05);  // the first push, 117.7 N
}

TEST(RunLaw, AtTheTimeLimitEndsAtTheCheckWhereTheGamesTimeReaches160Seconds) {
  // Upright at rest, the cart rolling at 1 cm/s: neither model ever stabilises (the velocity
  // stays at 0.01 m/s) nor falls without the track limit. The game's time sum reaches 160 s
  // after 3201 steps, a little late: it lies just below 160 after 3200.
  core::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  const core::Coefficients c = core::kCoefficients;
  core::State x{};
  core::Vector6 q{};
  float t = 0;
  int checks = 1;
  for (; t - 160 < 0; ++checks) core::GillStep(r, c, x, q, t, 0);
  EXPECT_EQ(checks, 3202);
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    LabRunOptions o = LessonRun(model);
    o.gains.setZero();
    o.start = {0, 0.01, 0, 0, 0, 0};
    const LabRun run = RunLaw(o);
    EXPECT_EQ(run.outcome.end, RunEnd::TimeLimit);
    EXPECT_EQ(run.outcome.checks, checks);
    EXPECT_EQ(run.samples.back().t, t);
    EXPECT_NEAR(run.samples.back().x(0), 0.01 * (checks - 1) * 0.05, 1e-4);
    EXPECT_EQ(run.samples.back().force, 0);
    // With the track limit the cart leaves at 0.72 m, after 72 s.
    o.trackLimit = true;
    const RunOutcome off = RunOutcomeOf(o);
    EXPECT_EQ(off.end, RunEnd::Fallen);
    EXPECT_EQ(off.fall, FallTest::Track);
    EXPECT_EQ(off.checks, 1442);
  }
}

struct FallCase {
  const char* name;
  core::State x;
  bool trackLimit;
  FallTest fall;
};

TEST(WhichFall, NamesTheFirstOfTheGamesFourTestsThatFires) {
  const float half = core::kPi * 0.5f;
  const FallCase cases[] = {
      {"upright", {}, true, FallTest::None},
      {"rod 1 exactly horizontal", {0, 0, 0, half, 0, 0, 0}, true, FallTest::None},
      {"rod 1 past horizontal", {0, 0, 0, std::nextafter(half, 4.0f), 0, 0, 0}, true, FallTest::Rod1},
      {"rod 1 past, cart off", {0, 0.9f, 0, -1.7f, 0, 0, 0}, true, FallTest::Rod1},
      {"cart off the track", {0, 0.7201f, 0, 0, 0, 3.5f, 0}, true, FallTest::Track},
      {"cart off, no track limit", {0, 0.9f, 0, 0, 0, 0, 0}, false, FallTest::None},
      {"cart at the limit", {0, -0.72f, 0, 0, 0, 0, 0}, true, FallTest::None},
      {"rod 2 past down", {0, 0, 0, 0, 0, std::nextafter(core::kPi, 4.0f), 0}, false, FallTest::Rod2},
      {"rod 2 past down the other way", {0, 0.9f, 0, 0.2f, 0, -3.2f, 0}, false, FallTest::Rod2},
      {"sphere 2 on the ground", {0, 0, 0, 1.4f, 0, 3.0f, 0}, false, FallTest::Ground},
      {"sphere 2 just above", {0, 0, 0, 1.0f, 0, 2.0f, 0}, false, FallTest::None},
  };
  core::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  for (const FallCase& c : cases) {
    EXPECT_EQ(WhichFall(r, c.x, c.trackLimit), c.fall) << c.name;
    EXPECT_EQ(core::HasFallen(r, c.x, c.trackLimit), c.fall != FallTest::None) << c.name;
  }
  // A lower rod eight times as long keeps sphere 2 above the ground where equal rods would not.
  r.length1 = 8;
  EXPECT_EQ(WhichFall(r, {0, 0, 0, 1.4f, 0, 3.0f, 0}, false), FallTest::None);
}

struct TypedCase {
  double kgp;
  float typed;
  const char* text;  // what the player types
};

TEST(TypedForceKgp, IsWhatFitsTheSixCharacterField) {
  const TypedCase cases[] = {
      {0, 0, "0"},
      {1.234, 1.23f, "1.23"},
      {-1.236, -1.24f, "-1.24"},
      {0.256, 0.26f, ".26"},
      {-0.256, -0.26f, "-.26"},
      {-0.001, 0, "0"},  // no minus zero
      {12.345678, 12.35f, "12.35"},
      {-99.994, -99.99f, "-99.99"},
      {-99.996, -100.0f, "-100.0"},
      {123.456, 123.46f, "123.46"},
      {-123.456, -123.5f, "-123.5"},
      {9999.96, 10000.0f, "10000."},
      {-12345.67, -12346.0f, "-12346"},
      {999999.4, 999999.0f, "999999"},
      {2e6, 999999.0f, "999999"},
      {-99999.4, -99999.0f, "-99999"},
      {-1e9, -99999.0f, "-99999"},
      {INFINITY, 999999.0f, "999999"},
      {-INFINITY, -99999.0f, "-99999"},
      {NAN, 0, ""},
  };
  for (const TypedCase& c : cases) EXPECT_EQ(TypedForceKgp(c.kgp), c.typed) << c.kgp << " typed as " << c.text;
}

TEST(TypedForceNewtons, IsTheGamesConversionInDoubleThenSingle) {
  EXPECT_EQ(TypedForceNewtons(-5), -49.0f);
  EXPECT_EQ(TypedForceNewtons(1.23f), static_cast<float>(static_cast<double>(1.23f) * 9.8));
  EXPECT_NE(TypedForceNewtons(1.23f), 1.23f * 9.8f);  // not the single-precision product
}

TEST(RunLaw, AForceLimitHoldsEveryForceWithinIt) {
  struct LimitCase {
    double kgp;
    RunEnd linear, full;
  };
  // The lesson's law asks for 12 kgp at first; held to 10 it still balances both models, to
  // 8 only the linear one, to 5 neither.
  const LimitCase cases[] = {{20, RunEnd::Stabilised, RunEnd::Stabilised},
                             {10, RunEnd::Stabilised, RunEnd::Stabilised},
                             {8, RunEnd::Stabilised, RunEnd::Fallen},
                             {5, RunEnd::Fallen, RunEnd::Fallen}};
  for (const LimitCase& c : cases) {
    for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
      LabRunOptions o;
      o.model = model;
      o.forceLimitKgp = c.kgp;
      const LabRun run = RunLaw(o);
      // in the model's precision: single for the game's model
      const double limit = model == ModelKind::Linear ? static_cast<float>(c.kgp * kNewtonsPerKilogramForce)
                                                      : c.kgp * kNewtonsPerKilogramForce;
      EXPECT_EQ(run.outcome.end, model == ModelKind::Linear ? c.linear : c.full) << c.kgp;
      for (const LabSample& s : run.samples) EXPECT_LE(std::abs(s.force), limit) << c.kgp;
      if (c.kgp < 12) {
        EXPECT_EQ(run.largestForce, limit) << c.kgp;  // it saturates
      } else {
        o.forceLimitKgp = INFINITY;
        const LabRun free = RunLaw(o);
        ASSERT_EQ(free.samples.size(), run.samples.size());
        for (std::size_t i = 0; i < run.samples.size(); ++i) EXPECT_EQ(run.samples[i].force, free.samples[i].force);
      }
    }
  }
}

TEST(RunLaw, RoundedAsTypedEveryForceIsOneAPlayerCanEnter) {
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    LabRunOptions o;
    o.model = model;
    o.roundAsTyped = true;
    const LabRun run = RunLaw(o);
    ASSERT_GT(run.samples.size(), 10u);
    for (std::size_t i = 0; i + 1 < run.samples.size(); ++i) {
      const LabSample& s = run.samples[i];
      const float kgp = std::round(s.force / kNewtonsPerKilogramForce * 100) / 100;
      EXPECT_EQ(s.force, TypedForceNewtons(TypedForceKgp(kgp))) << i;
      // and it is the law's force to the nearest hundredth of a kgp
      double law = 0;
      for (int j = 0; j < 6; ++j) law = LessonGains()(j) * s.x(j) + law;
      EXPECT_NEAR(s.force, law, 0.0051 * kNewtonsPerKilogramForce + 1e-4) << i;
    }
    // Two checks later than unrounded on either model: 61 and 56 against 59 and 54.
    EXPECT_EQ(run.outcome.end, RunEnd::Stabilised);
    EXPECT_EQ(run.outcome.checks, model == ModelKind::Linear ? 61 : 56);
  }
  // Rounded within a limit: the limit first, then the field.
  LabRunOptions o;
  o.roundAsTyped = true;
  o.forceLimitKgp = 3.333;
  const LabRun run = RunLaw(o);
  EXPECT_EQ(run.largestForce, TypedForceNewtons(3.33f));
}

TEST(RunLaw, DelayedByOneCheckAppliesTheForceOfThePreviousCheck) {
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    LabRunOptions o;
    o.model = model;
    const LabRun prompt = RunLaw(o);
    o.delayOneCheck = true;
    const LabRun late = RunLaw(o);
    ASSERT_GT(late.samples.size(), 2u);
    EXPECT_EQ(late.samples[0].force, 0);
    EXPECT_EQ(late.samples[1].force, prompt.samples[0].force);  // both computed from the start
    for (std::size_t i = 1; i + 1 < late.samples.size(); ++i) {
      // the law of the state one check earlier, in the model's own precision
      const Vector6& x = late.samples[i - 1].x;
      if (model == ModelKind::Linear) {
        core::State xf{};
        for (std::size_t j = 1; j <= 6; ++j) xf[j] = static_cast<float>(x(static_cast<int>(j) - 1));
        EXPECT_EQ(late.samples[i].force, core::ControlLaw(ToGameGains(LessonGains()), xf)) << i;
      } else {
        double law = 0;
        for (int j = 0; j < 6; ++j) law = LessonGains()(j) * x(j) + law;
        EXPECT_EQ(late.samples[i].force, law) << i;
      }
    }
    // A check of delay is too much for the lesson's law: it falls at the 5th check.
    EXPECT_EQ(late.outcome.end, RunEnd::Fallen);
    EXPECT_EQ(late.outcome.checks, 5);
  }
}

// The game's model and the full model side by side from the same start under the lesson's law,
// for 60 checks without stopping: the largest difference in the rods' angles over the largest
// angle reached.
double RelativeDifference(double degrees) {
  core::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  r.initialAngle1 = static_cast<float>(-degrees);
  r.initialAngle2 = static_cast<float>(degrees);
  const core::Coefficients c = core::kCoefficients;
  const core::Vector6 k = ToGameGains(LessonGains());
  core::State xg = core::InitialState(r);
  core::Vector6 q{};
  float t = 0;
  Vector6 x;
  x << 0, 0, -degrees * 3.14159265358979323846 / 180, 0, degrees * 3.14159265358979323846 / 180, 0;
  double peak = 0, difference = 0;
  for (int check = 0; check < 60; ++check) {
    double u = 0;
    for (int i = 0; i < 6; ++i) u = LessonGains()(i) * x(i) + u;
    AdvanceCheck({}, x, u);
    core::GillStep(r, c, xg, q, t, core::ControlLaw(k, xg));
    for (int i : {2, 4}) {
      peak = std::max(peak, std::abs(static_cast<double>(xg[static_cast<std::size_t>(i + 1)])));
      difference = std::max(difference, std::abs(x(i) - xg[static_cast<std::size_t>(i + 1)]));
    }
  }
  return difference / peak;
}

TEST(FullModel, TracksTheLinearOneFromSmallStartsButNotFromLargeOnes) {
  // Measured: 0.05% from 0.1 degrees, 0.62% from 0.5, 2.5% from 1, 10% from 2, 73% from 5;
  // from half a degree up the difference grows as the square of the start, the mark of the
  // neglected terms; below, the game's own step (0.05% of the angle) is the larger part.
  EXPECT_LT(RelativeDifference(0.1), 0.001);
  EXPECT_LT(RelativeDifference(0.5), 0.008);
  EXPECT_GT(RelativeDifference(2), 0.08);
  EXPECT_GT(RelativeDifference(5), 0.5);
  const double ratio = RelativeDifference(1) / RelativeDifference(0.5);
  EXPECT_GT(ratio, 3.5);
  EXPECT_LT(ratio, 4.5);
  // From 8 degrees the linear model is balanced, the full one falls.
  LabRunOptions o;
  o.start.angle1 = -8;
  o.start.angle2 = 8;
  EXPECT_EQ(RunOutcomeOf(o).end, RunEnd::Stabilised);
  o.model = ModelKind::Nonlinear;
  EXPECT_EQ(RunOutcomeOf(o).end, RunEnd::Fallen);
}

TEST(RunLaw, TheFullModelUsesItsSubsteps) {
  LabRunOptions o;
  o.model = ModelKind::Nonlinear;
  o.substeps = 1;
  const LabRun coarse = RunLaw(o);
  o.substeps = kCheckSubsteps;
  const LabRun fine = RunLaw(o);
  EXPECT_NE(coarse.samples[10].x, fine.samples[10].x);
  Vector6 x;
  x << 0, 0, -5 * 3.14159265358979323846 / 180, 0, 5 * 3.14159265358979323846 / 180, 0;
  EXPECT_EQ(fine.samples[0].x, x);
  AdvanceCheck({}, x, fine.samples[0].force);
  EXPECT_EQ(fine.samples[1].x, x);
}

TEST(RunOutcomesFrom, EveryOutcomeIsTheRunsAloneWhateverTheOptionsAndTheThreads) {
  // More starts than lanes, of runs that end early and late, so that lanes take new runs while
  // others go on: stabilised, fallen by every test, at the time limit (a weak law far out).
  std::vector<StartState> starts;
  for (int i = 0; i < 23; ++i) {
    starts.push_back({0.02 * (i % 5) - 0.04, 0, -20 + 1.7 * i, 0.1 * (i % 3), 14 - 1.3 * i, 0});
  }
  starts.push_back({0, 0, 0.5, 0, -0.5, 0});
  starts.push_back({0.6, 0, 0, 0, 0, 0});   // the cart off the track at once
  starts.push_back({0, 0.01, 0, 0, 0, 0});  // upright, rolling: to the time limit without force
  struct Case {
    const char* name;
    void (*change)(LabRunOptions&);
  };
  const Case cases[] = {
      {"the lesson's law", [](LabRunOptions&) {}},
      {"limited to 9 kgp, as typed, a check late",
       [](LabRunOptions& o) {
         o.forceLimitKgp = 9;
         o.roundAsTyped = true;
         o.delayOneCheck = true;
       }},
      {"no track limit, two sub-steps",
       [](LabRunOptions& o) {
         o.trackLimit = false;
         o.substeps = 2;
       }},
      {"no force, no track limit",
       [](LabRunOptions& o) {
         o.gains.setZero();
         o.trackLimit = false;
       }},
      {"on rod 2 heavier and rod 1 shorter than designed",
       [](LabRunOptions& o) {
         o.factors.mass2 = 1.3;
         o.factors.length1 = 0.8;
       }},
      {"on the estimate of an observer, with noise and a random force",
       [](LabRunOptions& o) {
         o.observed = true;
         o.observerGains = ToGameObserverGains(PlaceObserverPolesInS({}, {-9.6, -9.8, -10, -10.2, -10.4, -10.6}).gains);
         o.noise.disturbanceKgp = 0.1;
         o.noise.seed = 3;
       }},
  };
  std::vector<RunOutcome> seen;
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    for (const Case& c : cases) {
      LabRunOptions o;
      o.model = model;
      c.change(o);
      std::vector<RunOutcome> alone;
      for (const StartState& start : starts) {
        LabRunOptions one = o;
        one.start = start;
        alone.push_back(RunOutcomeOf(one));
      }
      std::vector<RunOutcome> together(starts.size());
      RunOutcomesFrom(o, starts, together);
      EXPECT_EQ(together, alone) << c.name;
      // Three threads drawing from one counter.
      std::vector<RunOutcome> shared(starts.size());
      std::atomic<std::size_t> next{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < 3; ++t) threads.emplace_back([&] { RunOutcomesFrom(o, starts, shared, next); });
      for (std::thread& t : threads) t.join();
      EXPECT_EQ(shared, alone) << c.name << " on threads";
      seen.insert(seen.end(), alone.begin(), alone.end());
    }
  }
  // Between them the runs end in every way.
  for (RunEnd end : {RunEnd::Stabilised, RunEnd::Fallen, RunEnd::TimeLimit}) {
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const RunOutcome& r) { return r.end == end; }))
        << static_cast<int>(end);
  }
}

TEST(OptionsAreValid, AcceptsTheDefaultsAndRefusesWhatNoRunCanMean) {
  struct Case {
    const char* name;
    void (*change)(LabRunOptions&);
    bool valid;
  };
  const Case cases[] = {
      {"the defaults", [](LabRunOptions&) {}, true},
      {"a limit of 0", [](LabRunOptions& o) { o.forceLimitKgp = 0; }, true},
      {"the full model, one sub-step",
       [](LabRunOptions& o) {
         o.model = ModelKind::Nonlinear;
         o.substeps = 1;
       },
       true},
      {"a negative limit", [](LabRunOptions& o) { o.forceLimitKgp = -1; }, false},
      {"a limit not a number", [](LabRunOptions& o) { o.forceLimitKgp = NAN; }, false},
      {"no sub-steps", [](LabRunOptions& o) { o.substeps = 0; }, false},
      {"a gain not a number", [](LabRunOptions& o) { o.gains(2) = NAN; }, false},
      {"an infinite start", [](LabRunOptions& o) { o.start.rate2 = INFINITY; }, false},
      {"no cart", [](LabRunOptions& o) { o.parameters.cartMass = 0; }, false},
  };
  for (const Case& c : cases) {
    LabRunOptions o;
    c.change(o);
    EXPECT_EQ(OptionsAreValid(o), c.valid) << c.name;
    // Whatever the options, the run ends, and within the time limit.
    for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
      o.model = model;
      const RunOutcome outcome = RunOutcomeOf(o);
      EXPECT_GE(outcome.checks, 1) << c.name;
      EXPECT_LE(outcome.checks, 3202) << c.name;
    }
  }
  // A negative limit holds the force at 0: the run of no force.
  LabRunOptions o;
  o.forceLimitKgp = -3;
  const LabRun held = RunLaw(o);
  EXPECT_EQ(held.largestForce, 0);
  EXPECT_EQ(held.outcome, (RunOutcome{RunEnd::Fallen, FallTest::Rod1, 12}));
}

}  // namespace
}  // namespace core::lab
