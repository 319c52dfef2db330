// The full model: its Jacobian at the upright rest is the game's linear model; energy and
// momentum are conserved without force; the work of the force; the integrator's order; lanes side
// by side, each as alone.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "core/NonlinearModel.h"

namespace core::lab {
namespace {

constexpr double kPi = 3.14159265358979323846;

const ModelParameters kParameterSets[] = {
    {9.8, 1, 1, 1, 1, 1},
    {9.81, 0.5, 0.8, 2, 0.3, 0.7},
    {1.62, 2, 1, 0.5, 3, 0.25},
    {9.8, 1.25, 0.6, 10, 1.5, 0.1},
};

Vector6 State(double s, double v, double a, double ar, double c, double cr) {
  Vector6 x;
  x << s, v, a, ar, c, cr;
  return x;
}

// The horizontal momentum of cart and spheres, conserved when no force acts.
double Momentum(const ModelParameters& p, const Vector6& x) {
  return (p.cartMass + p.mass1 + p.mass2) * x(1) + (p.mass1 + p.mass2) * p.length1 * std::cos(x(2)) * x(3) +
         p.mass2 * p.length2 * std::cos(x(4)) * x(5);
}

TEST(NonlinearModel, ItsJacobianAtTheUprightRestIsTheGamesLinearModel) {
  const double h = 1e-6;
  for (const ModelParameters& p : kParameterSets) {
    const LinearModel linear = Linearise(p);
    Matrix6 a;
    for (int j = 0; j < 6; ++j) {
      const Vector6 e = h * Vector6::Unit(j);
      a.col(j) = (NonlinearDerivatives(p, e, 0) - NonlinearDerivatives(p, -e, 0)) / (2 * h);
    }
    const Vector6 b =
        (NonlinearDerivatives(p, Vector6::Zero(), h) - NonlinearDerivatives(p, Vector6::Zero(), -h)) / (2 * h);
    EXPECT_LT((a - linear.A).cwiseAbs().maxCoeff(), 1e-7 * linear.A.cwiseAbs().maxCoeff()) << "g " << p.gravity << "\n"
                                                                                           << a;
    EXPECT_LT((b - linear.b).cwiseAbs().maxCoeff(), 1e-7 * linear.b.cwiseAbs().maxCoeff()) << "g " << p.gravity << "\n"
                                                                                           << b;
  }
}

TEST(NonlinearModel, EveryUprightOrHangingRestIsAnEquilibrium) {
  for (const ModelParameters& p : kParameterSets) {
    for (double a : {0.0, kPi}) {
      for (double c : {0.0, kPi}) {
        const Vector6 f = NonlinearDerivatives(p, State(0.3, 0, a, 0, c, 0), 0);
        EXPECT_LT(f.cwiseAbs().maxCoeff(), 1e-12) << a << " " << c;
      }
    }
  }
}

TEST(NonlinearModel, IsSymmetricLeftToRight) {
  const Vector6 x = State(0.2, -0.4, 0.7, 1.1, -1.9, 0.3);
  for (const ModelParameters& p : kParameterSets) {
    EXPECT_LT((NonlinearDerivatives(p, -x, -3) + NonlinearDerivatives(p, x, 3)).norm(), 1e-12);
  }
}

TEST(NonlinearModel, APositiveForceAtRestPushesTheCartRightAndTheRodsLeft) {
  const Vector6 f = NonlinearDerivatives({}, Vector6::Zero(), 5);
  EXPECT_GT(f(1), 0);
  EXPECT_LT(f(3), 0);
  EXPECT_EQ(f(5), 0);  // rod 2 feels the push only through rod 1
}

struct FreeMotionCase {
  const char* name;
  ModelParameters p;
  Vector6 start;
  int checks;  // how long to follow it
};

// The size of the terms of the momentum, for a tolerance relative to the motion.
double MomentumScale(const ModelParameters& p, const Vector6& x) {
  return std::abs((p.cartMass + p.mass1 + p.mass2) * x(1)) + std::abs((p.mass1 + p.mass2) * p.length1 * x(3)) +
         std::abs(p.mass2 * p.length2 * x(5));
}

TEST(NonlinearModel, WithoutForceKeepsItsEnergyAndMomentum) {
  // Falls until the game would call them fallen (rod 1 past the horizontal, rod 2 past straight
  // down), and the game's fall for 2 s in all, through the horizontal and round: the model has
  // no ground.
  const FreeMotionCase cases[] = {
      {"the game's start, to the fall", {}, State(0, 0, -5 * kPi / 180, 0, 5 * kPi / 180, 0), 0},
      {"the game's start, 2 s", {}, State(0, 0, -5 * kPi / 180, 0, 5 * kPi / 180, 0), 40},
      {"15 degrees, moving", {}, State(0.1, 0.5, 15 * kPi / 180, -1, -15 * kPi / 180, 2), 0},
      {"other parameters", kParameterSets[1], State(0, 0, 0.3, 0, -0.2, 0), 0},
      {"moon", kParameterSets[2], State(0, 0, -0.1, 0, 0.2, 0), 0},
      {"heavy cart", kParameterSets[3], State(0, -0.2, 0.1, 0.4, 0.5, 0), 0},
  };
  for (const FreeMotionCase& c : cases) {
    Vector6 x = c.start;
    const double energy = Energy(c.p, x), momentum = Momentum(c.p, x);
    double energyDrift = 0, momentumDrift = 0, momentumScale = MomentumScale(c.p, x);
    int check = 0;
    for (; c.checks ? check < c.checks : std::abs(x(2)) <= kPi / 2 && std::abs(x(4)) <= kPi; ++check) {
      ASSERT_LT(check, 400) << c.name;
      AdvanceCheck(c.p, x, 0);
      energyDrift = std::max(energyDrift, std::abs(Energy(c.p, x) - energy));
      momentumDrift = std::max(momentumDrift, std::abs(Momentum(c.p, x) - momentum));
      momentumScale = std::max(momentumScale, MomentumScale(c.p, x));
    }
    // 2e-7 J of 29.3 J to the game's fall, 3.1e-5 J over 2 s, as measured
    const double relative = c.checks ? 2e-6 : 1e-7;
    EXPECT_LT(energyDrift, relative * std::abs(energy)) << c.name << " after " << check << " checks";
    EXPECT_LT(momentumDrift, relative * momentumScale) << c.name << " after " << check << " checks";
    EXPECT_GT(check, 5) << c.name;  // it moved for a while: not a pendulum at rest
    EXPECT_GT(momentumScale, 1) << c.name;
  }
}

TEST(NonlinearModel, TheForceDoesItsWork) {
  // A constant force u does the work u times the cart's travel.
  for (const ModelParameters& p : kParameterSets) {
    Vector6 x = State(0, 0, 0.05, 0, -0.1, 0);
    const double energy = Energy(p, x);
    const double u = 7.5;
    for (int check = 0; check < 10; ++check) AdvanceCheck(p, x, u);
    EXPECT_NEAR(Energy(p, x) - energy, u * x(0), 1e-6 * std::abs(u * x(0))) << "g " << p.gravity;
    EXPECT_GT(std::abs(u * x(0)), 0.1);
  }
}

// The largest error over the first checks of the lesson's law from the game's start.
double LawError(int substeps, const std::vector<Vector6>& reference) {
  Vector6 x = reference.front();
  double worst = 0;
  for (std::size_t check = 1; check < reference.size(); ++check) {
    double u = 0;
    for (int i = 0; i < 6; ++i) u = LessonGains()(i) * x(i) + u;
    Rk4Advance({}, x, u, kCheckSeconds, substeps);
    worst = std::max(worst, (x - reference[check]).cwiseAbs().maxCoeff());
  }
  return worst;
}

std::vector<Vector6> LawReference(int substeps) {
  std::vector<Vector6> states{State(0, 0, -5 * kPi / 180, 0, 5 * kPi / 180, 0)};
  for (int check = 0; check < 53; ++check) {
    Vector6 x = states.back();
    double u = 0;
    for (int i = 0; i < 6; ++i) u = LessonGains()(i) * x(i) + u;
    Rk4Advance({}, x, u, kCheckSeconds, substeps);
    states.push_back(x);
  }
  return states;
}

TEST(Rk4Advance, IsOfTheFourthOrder) {
  const std::vector<Vector6> reference = LawReference(512);
  for (int n : {2, 4, 8}) {
    const double ratio = LawError(n, reference) / LawError(2 * n, reference);
    EXPECT_GT(ratio, 12) << n;
    EXPECT_LT(ratio, 20) << n;
  }
}

TEST(AdvanceCheck, ItsSubstepsMissTheFineStepByLessThanTheThresholdsCanTell) {
  const std::vector<Vector6> reference = LawReference(512);
  std::vector<Vector6> run{reference.front()};
  for (std::size_t check = 1; check < reference.size(); ++check) {
    Vector6 x = run.back();
    double u = 0;
    for (int i = 0; i < 6; ++i) u = LessonGains()(i) * x(i) + u;
    AdvanceCheck({}, x, u);
    run.push_back(x);
  }
  Vector6 worst = Vector6::Zero();
  for (std::size_t check = 0; check < run.size(); ++check)
    worst = worst.cwiseMax((run[check] - reference[check]).cwiseAbs());
  // 8.1e-6 m, 1.1e-4 m/s, 6.6e-6 rad, 1.0e-4 rad/s, 1.6e-6 rad, 1.4e-5 rad/s as measured
  const double thresholds[6] = {0.001, 0.005, 0.05, 0.05, 0.05, 0.05};
  for (int i = 0; i < 6; ++i) EXPECT_LT(worst(i), thresholds[i] / 40) << "x" << i + 1;
  EXPECT_LT(worst(0), 1e-5);
  EXPECT_LT(worst(2), 1e-5);
}

TEST(Rk4AdvanceLanes, AdvancesEveryLaneAsRk4AdvanceAdvancesItAloneBitForBit) {
  // Lanes of other starts, rates and forces; one at rest; one whose angle is beyond the range of
  // the fast sine (the library's then), one of a motion that no fall test stopped.
  const std::vector<Vector6> states = {
      State(0, 0, -5 * kPi / 180, 0, 5 * kPi / 180, 0),
      State(0.3, -0.2, 0.7, 1.1, -1.9, 0.3),
      State(0, 0, 0, 0, 0, 0),
      State(-0.1, 0.5, 1.5, -3, 3, 2),
      State(0, 0, 0.2, 0, 1e6, 0),
      State(0.5, 1, -2.9, 7, 12, -9),
      State(0, 0, kPi, 0, kPi / 2, 0),
      State(1e-3, 0, -1e-3, 0, 2e-3, 0),
  };
  ASSERT_EQ(states.size(), static_cast<std::size_t>(kLanes));
  for (const ModelParameters& p : kParameterSets) {
    for (int substeps : {1, 3, kCheckSubsteps}) {
      LaneStates lanes{};
      Lanes u{};
      for (int lane = 0; lane < kLanes; ++lane) {
        for (int i = 0; i < 6; ++i) lanes[i][lane] = states[lane](i);
        u[lane] = 7.5 * lane - 20;
      }
      // The lanes on one pendulum, and each lane on its own: this one and the other sets in turn.
      LaneStates each = lanes;
      LaneParameters own;
      for (int lane = 0; lane < kLanes; ++lane) own[lane] = lane == 0 ? p : kParameterSets[lane % 4];
      Rk4AdvanceLanes(p, lanes, u, kCheckSeconds, substeps);
      Rk4AdvanceLanes(own, each, u, kCheckSeconds, substeps);
      for (int lane = 0; lane < kLanes; ++lane) {
        Vector6 alone = states[lane], aloneOwn = states[lane];
        Rk4Advance(p, alone, u[lane], kCheckSeconds, substeps);
        Rk4Advance(own[lane], aloneOwn, u[lane], kCheckSeconds, substeps);
        for (int i = 0; i < 6; ++i) {
          EXPECT_EQ(std::memcmp(&lanes[i][lane], &alone(i), sizeof(double)), 0)
              << "g " << p.gravity << ", " << substeps << " sub-steps, lane " << lane << ", x" << i + 1 << ": "
              << lanes[i][lane] << " against " << alone(i);
          EXPECT_EQ(std::bit_cast<std::uint64_t>(each[i][lane]), std::bit_cast<std::uint64_t>(aloneOwn(i)))
              << "each its own, g " << p.gravity << ", " << substeps << " sub-steps, lane " << lane << ", x" << i + 1;
        }
      }
    }
  }
}

}  // namespace
}  // namespace core::lab
