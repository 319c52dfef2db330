// What decides whether a Riccati equation has a stabilising solution: the modes the force cannot
// steer and the modes the weights do not see.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/LinearModel.h"
#include "core/Riccati.h"

namespace core::lab {
namespace {

std::vector<std::complex<double>> Sorted(std::vector<std::complex<double>> v) {
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
  });
  return v;
}

TEST(UnreachableModes, AreNoneForTheGameAndTheUpperRodsWithoutGravity) {
  const LinearModel game = Linearise({});
  EXPECT_TRUE(UnreachableModes(game.A, game.b).empty());
  ModelParameters noGravity;
  noGravity.gravity = 0;
  const LinearModel free = Linearise(noGravity);
  // The cart and rod 1 move together under the force, and no force reaches the rest: four modes
  // at the origin.
  const auto modes = UnreachableModes(free.A, free.b);
  ASSERT_EQ(modes.size(), 4u);
  for (const auto& mode : modes) EXPECT_LT(std::abs(mode), 1e-12);
}

TEST(UnweightedModes, AreTheModesNoWeightedVariableSees) {
  const LinearModel m = Linearise({});
  const struct {
    const char* name;
    Vector6 q;
    std::vector<std::complex<double>> modes;
  } cases[] = {
      {"every variable", Vector6::Ones(), {}},
      // Everything moves the cart: its position alone sees all.
      {"the cart's position alone", Vector6::Unit(0), {}},
      // Nothing moves with the cart's position: unweighted, it is a mode of its own at the origin.
      {"all but the cart's position", Vector6(0, 1, 1, 1, 1, 1), {0}},
      // The rods do not feel the cart's motion: the cart is a double integrator of its own.
      {"the rods alone", Vector6(0, 0, 1, 1, 1, 1), {0, 0}},
  };
  for (const auto& c : cases) {
    const auto modes = Sorted(UnweightedModes(m.A, c.q));
    ASSERT_EQ(modes.size(), c.modes.size()) << c.name;
    for (std::size_t i = 0; i < modes.size(); ++i) EXPECT_LT(std::abs(modes[i] - c.modes[i]), 1e-12) << c.name;
  }
  // No weights: every mode of A.
  const auto all = Sorted(UnweightedModes(m.A, Vector6::Zero()));
  const Poles open = OpenLoopPoles(m);
  ASSERT_EQ(all.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_LT(std::abs(all[i] - open[i]), 1e-7) << i;
}

TEST(SolveContinuousRiccati, RefinesTheSchurSolutionToTheFloorOfThePrecision) {
  // The stiffest weights' Schur solution is 1e-2 off, and stabilising: Newton's steps bring it
  // to the 2.4e-9 that the rounding of X leaves.
  const LinearModel m = Linearise({});
  const RiccatiSolution easy = SolveContinuousRiccati(m.A, m.b, Vector6::Ones(), 1);
  ASSERT_TRUE(easy.Ok());
  EXPECT_LT(easy.residual, 1e-15);
  const RiccatiSolution stiff = SolveContinuousRiccati(m.A, m.b, Vector6::Constant(1e8), 1e-8);
  ASSERT_TRUE(stiff.Ok());
  EXPECT_GT(stiff.newtonSteps, 0);
  EXPECT_LT(stiff.residual, 1e-8);
  EXPECT_EQ(stiff.residual, ContinuousRiccatiResidual(m.A, m.b, Vector6::Constant(1e8), 1e-8, stiff.x));
}

}  // namespace
}  // namespace core::lab
