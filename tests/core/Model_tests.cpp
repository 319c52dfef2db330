// The pendulum model and its integrator, checked against known trajectories to single precision.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string_view>

#include "core/Model.h"
#include "platform/NumberFormat.h"

namespace core {
namespace {

// Unit lengths and masses keep the expected coefficients simple multiples of gravity. The start
// angles are in degrees; InitialState turns them into radians.
core::SimulationRecord StartRecord() {
  core::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  r.initialAngle1 = -5;
  r.initialAngle2 = 5;
  return r;
}

// One simulation in progress. The members initialise in the order written, so record must stay
// above x, which is computed from it.
struct ModelRun {
  core::SimulationRecord record = StartRecord();
  core::Coefficients c = core::kCoefficients;
  core::State x = core::InitialState(record);
  // GillStep carries this from one step to the next along with x and t, so a run must keep it and
  // start it at zero.
  core::Vector6 q{};
  float t = 0;
  void Step(float u) { core::GillStep(record, c, x, q, t, u); }
};

// Comparing bits is stricter than ==, which takes 0 and -0 as equal. memcpy reads them without
// breaking the aliasing rules.
std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(CoefficientTable, IsTheBuiltInTextReadItemByItemAsTheMachineReadsNumbers) {
  std::string_view text = core::kCoefficientText;
  for (int i = 1; i <= 16; ++i) {
    const std::size_t comma = text.find(',');
    // At the last item comma is npos, and substr(0, npos) then takes the whole rest of the text.
    EXPECT_EQ(Bits(pc::TextToNumber(text.substr(0, comma))), Bits(core::kCoefficients[i])) << "C[" << i << "]";
    // After the last item the text becomes empty, while a seventeenth would remain and fail the
    // check below the loop.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  EXPECT_TRUE(text.empty()) << "the text holds more than sixteen items";
}

TEST(CoefficientTable, HoldsTheSixteenDecimalValuesOfTheText) {
  const core::Coefficients& c = core::kCoefficients;
  // The table counts from 1, so slot 0 is a filler that the loop skips.
  const float expected[17] = {0,   0,   0.5f, 0,   0.5f, 0.5f,      0.292893f, 1.70711f, 0.166667f,
                              2.f, 1.f, 1.f,  2.f, 0.5f, 0.292893f, 1.70711f,  0.5f};
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(c[i], expected[i]) << "C[" << i << "]";
}

TEST(InitialState, ConvertsTheStartAnglesToRadians) {
  const core::State x = core::InitialState(StartRecord());
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_EQ(x[2], 0.0f);
  EXPECT_NEAR(x[3], -0.0872665f, 1e-7);
  EXPECT_EQ(x[4], 0.0f);
  EXPECT_NEAR(x[5], 0.0872665f, 1e-7);
  EXPECT_EQ(x[6], 0.0f);
  // The degrees are multiplied by pi first, then divided by 180.
  EXPECT_EQ(x[5], 5.0f * core::kPi / 180.0f);
  // Rounding treats both signs alike, so opposite angles must give exactly opposite radians.
  EXPECT_EQ(x[3], -x[5]);
}

TEST(Derivatives, WithUnitParametersReduceToTheLinearisedEquations) {
  core::SimulationRecord r = StartRecord();
  core::State x{};
  x[2] = 0.25f;
  x[3] = 0.1f;
  x[4] = -0.5f;
  x[5] = -0.2f;
  x[6] = 0.75f;
  const float u = 3;
  const core::Vector6 f = core::Derivatives(r, x, u);
  EXPECT_EQ(f[1], 0.25f);
  // -1.96 + 3 = 1.04. The angle enters linearly: sin(0.1) in its place would shift the result by
  // about 0.003, far beyond the tolerance.
  EXPECT_NEAR(f[2], -19.6f * 0.1f + 3, 1e-5);
  EXPECT_EQ(f[3], -0.5f);
  // 3.92 + 1.96 - 3 = 2.88; the factors are 4 g and g.
  EXPECT_NEAR(f[4], 39.2f * 0.1f - 9.8f * -0.2f - 3, 1e-5);
  EXPECT_EQ(f[5], 0.75f);
  // -1.96 - 3.92 = -5.88, with no term in u: the force doesn't act on rod two directly.
  EXPECT_NEAR(f[6], -19.6f * 0.1f + 19.6f * -0.2f, 1e-5);
}

TEST(Derivatives, APositiveForcePushesTheCartRightAndRodOneLeft) {
  const core::Vector6 f = core::Derivatives(StartRecord(), core::State{}, 5);
  EXPECT_GT(f[2], 0);
  EXPECT_LT(f[4], 0);
}

TEST(Derivatives, RestAtTheUprightIsAnEquilibrium) {
  const core::Vector6 f = core::Derivatives(StartRecord(), core::State{}, 0);
  // Exactly zero, not nearly: a residue here would start a fall from perfect rest.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(f[i], 0.0f);
  EXPECT_TRUE(core::IsStabilised(core::State{}));
}

TEST(GillStep, OneStepFromTheStartWithoutForce) {
  ModelRun run;
  run.Step(0);
  const float expected[7] = {0, 0.00216f, 0.08727f, -0.09266f, -0.21799f, 0.09158f, 0.17419f};
  // The expected values have five decimals, so they are known to half a unit of the fifth,
  // 0.000005; the tolerance adds a little for single precision.
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(run.x[i], expected[i], 0.000006f) << "x[" << i << "]";
  EXPECT_NEAR(run.t, 0.05f, 1e-7);
}

TEST(GillStep, WithoutForceThePendulumFallsAfterElevenSteps) {
  ModelRun run;
  for (int step = 1; step <= 10; ++step) {
    // The check comes before each step, so it covers the start and the states after steps 1 to 9;
    // the state after step 10 is checked below the loop.
    ASSERT_FALSE(core::HasFallen(run.record, run.x, true)) << "after " << step - 1 << " steps";
    run.Step(0);
  }
  EXPECT_NEAR(run.x[3], -1.396f, 0.001f);
  // 1.396 is still short of pi / 2, about 1.571; the next step carries the rod past it.
  EXPECT_FALSE(core::HasFallen(run.record, run.x, true));
  run.Step(0);
  EXPECT_NEAR(run.x[3], -1.966f, 0.001f);
  EXPECT_GT(std::fabs(run.x[3]), core::kPi * 0.5f);  // the first test is the one that fires
  EXPECT_TRUE(core::HasFallen(run.record, run.x, true));
  EXPECT_NEAR(run.t, 0.55f, 1e-6);
}

TEST(GillStep, TheLessonGainsStabiliseAfterFiftyEightSteps) {
  ModelRun run;
  float widest = 0;
  int steps = 0;
  // Tested before stepping, so the loop ends at the first state that passes and steps counts the
  // steps needed to reach it.
  while (!core::IsStabilised(run.x)) {
    ASSERT_FALSE(core::HasFallen(run.record, run.x, false));
    // Ends the test if the loop never settles, for instance after a change to the gains or the
    // integrator.
    ASSERT_LT(steps, 200);
    if (steps == 57) {
      // One step before the end the cart is still outside the limit of 0.001, so the run can't
      // stop at 57; at 58 it is at 0.00085.
      EXPECT_NEAR(std::fabs(run.x[1]), 0.00104f, 0.000005f);
    }
    run.Step(ControlLaw(kLessonGains, run.x));
    widest = std::max(widest, std::fabs(run.x[1]));
    ++steps;
  }
  EXPECT_EQ(steps, 58);
  EXPECT_NEAR(run.x[1], -0.00085f, 0.000005f);
  EXPECT_NEAR(run.t, 2.9f, 1e-5);
  // The track limit is off in this run, but the cart stays well within the 0.72 at which it would
  // apply.
  EXPECT_LT(widest, 0.37f);
  EXPECT_GT(widest, 0.30f);
}

TEST(GillStep, TheOppositeGainsThrowThePendulumDownInThreeSteps) {
  ModelRun run;
  core::Vector6 opposite{};
  // The same force with its sign turned pushes the wrong way, so the fall takes 3 steps instead of
  // the 11 without force.
  for (int i = 1; i <= 6; ++i) opposite[i] = -kLessonGains[i];
  int steps = 0;
  while (!core::HasFallen(run.record, run.x, false)) {
    run.Step(ControlLaw(opposite, run.x));
    ++steps;
  }
  EXPECT_EQ(steps, 3);
}

TEST(GillStep, TheTimeSumLiesJustBelowTheMultiplesOfAHundredthWhereTheClockCorrectsIt) {
  // The time display adds a hundredth from 12 to 47 steps because the single-precision sum
  // lies just below the exact multiple of 0.05 there.
  ModelRun run;
  for (int step = 1; step <= 50; ++step) {
    run.Step(0.0f);
    run.x = core::InitialState(run.record);  // keep the state tame; only t matters here
    const double exact = step * 0.05;
    // True when cutting t to hundredths loses one. After 17 steps the exact time is 0.85, but t is
    // slightly less, so floor gives 84 where 85 is meant.
    const bool truncatesLow = std::floor(run.t * 100.0f) < std::round(exact * 100.0);
    // The steps outside this range are run but not judged.
    if (step >= 12 && step <= 47) {
      EXPECT_TRUE(truncatesLow) << "after " << step << " steps t = " << run.t;
    }
    if (step == 17) {
      EXPECT_GT(run.t, 0.8f);
      EXPECT_LT(run.t, 0.85f);
    }
  }
}

TEST(GillStep, TheTrajectoryIsReproducedBitForBit) {
  // The bit patterns after 40 steps of the lesson's feedback law; any change in the order or
  // precision of an operation changes them.
  ModelRun run;
  for (int step = 0; step < 40; ++step) run.Step(ControlLaw(kLessonGains, run.x));
  std::uint32_t hash = 2166136261u;
  for (int i = 1; i <= 6; ++i) {
    // Each value is mixed in by xor and a multiplication that wraps at 2^32, so the result depends
    // on the order too. Including q catches a change that hasn't reached x yet.
    hash = (hash ^ Bits(run.x[i])) * 16777619u;
    hash = (hash ^ Bits(run.q[i])) * 16777619u;
  }
  hash = (hash ^ Bits(run.t)) * 16777619u;
  EXPECT_EQ(hash, 2890222393u);
}

struct StabilityCase {
  const char* name;
  // Slot 0 is a filler, as the variables count from 1.
  core::State x;
  bool stabilised;
};

TEST(IsStabilised, ComparesEachVariableStrictlyWithItsThreshold) {
  // A row that must fail puts one variable exactly on its threshold and leaves the rest at zero,
  // so it tests that comparison alone. The negative rows show that the magnitude counts.
  const StabilityCase cases[] = {
      {"all zero", {0, 0, 0, 0, 0, 0, 0}, true},
      {"all just inside", {0, 0.00099f, 0.0049f, 0.049f, 0.049f, 0.049f, 0.049f}, true},
      {"position at 0.001", {0, 0.001f, 0, 0, 0, 0, 0}, false},
      {"position at -0.001", {0, -0.001f, 0, 0, 0, 0, 0}, false},
      {"velocity at 0.005", {0, 0, 0.005f, 0, 0, 0, 0}, false},
      {"rod 1 at 0.05", {0, 0, 0, 0.05f, 0, 0, 0}, false},
      {"rod 1 rate at -0.05", {0, 0, 0, 0, -0.05f, 0, 0}, false},
      {"rod 2 at 0.05", {0, 0, 0, 0, 0, 0.05f, 0}, false},
      {"rod 2 rate at 0.05", {0, 0, 0, 0, 0, 0, 0.05f}, false},
  };
  for (const StabilityCase& c : cases) EXPECT_EQ(core::IsStabilised(c.x), c.stabilised) << c.name;
}

struct FallCase {
  const char* name;
  core::State x;
  // Whether leaving the track counts as a fall.
  bool trackLimit;
  bool fallen;
};

TEST(HasFallen, AppliesItsFourTestsInOrder) {
  const float half = core::kPi * 0.5f;
  // The next float above pi / 2. Together with half itself it pins the comparison as strict:
  // horizontal still stands, the smallest step beyond has fallen.
  const float past = std::nextafter(half, 4.0f);
  // In the last two rows both rods are within their own angle limits, so the height of sphere 2
  // decides. With unit lengths it is cos(1.4) + cos(3.0) = -0.82 in the first and cos(1.0) +
  // cos(2.0) = 0.12 in the second.
  const FallCase cases[] = {
      {"upright", {}, true, false},
      {"rod 1 exactly horizontal", {0, 0, 0, half, 0, 0, 0}, true, false},
      {"rod 1 past horizontal", {0, 0, 0, past, 0, 0, 0}, true, true},
      {"rod 1 past horizontal, left", {0, 0, 0, -past, 0, 0, 0}, false, true},
      {"cart beyond the track in a game", {0, 0.7201f, 0, 0, 0, 0, 0}, true, true},
      {"cart beyond the track, limit off", {0, 0.9f, 0, 0, 0, 0, 0}, false, false},
      {"cart at the limit", {0, -0.72f, 0, 0, 0, 0, 0}, true, false},
      {"rod 2 past straight down", {0, 0, 0, 0, 0, std::nextafter(core::kPi, 4.0f), 0}, false, true},
      // sphere 2 at or below the hinge: cos(1.4) + cos(3.0) < 0
      {"sphere 2 on the ground", {0, 0, 0, 1.4f, 0, 3.0f, 0}, false, true},
      {"sphere 2 just above the ground", {0, 0, 0, 1.0f, 0, 2.0f, 0}, false, false},
  };
  const core::SimulationRecord r = StartRecord();
  for (const FallCase& c : cases) EXPECT_EQ(core::HasFallen(r, c.x, c.trackLimit), c.fallen) << c.name;
}

}  // namespace
}  // namespace core
