// The linear-quadratic regulator: the Riccati solution against Kleinman's iteration, its
// residual, the zero-frequency identity of its first gain, the default weights, the refusals.
#include <cmath>
#include <gtest/gtest.h>

#include "core/LabRun.h"
#include "core/Lqr.h"
#include "core/PolePlacement.h"

namespace core::lab {
namespace {

using Matrix36 = Eigen::Matrix<double, 36, 36>;
using Vector36 = Eigen::Matrix<double, 36, 1>;

// X with F'X + XF + R = 0, by the Kronecker form (I (x) F' + F' (x) I) vec X = -vec R.
Matrix6 SolveLyapunov(const Matrix6& f, const Matrix6& r) {
  Matrix36 big = Matrix36::Zero();
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      big.block<6, 6>(6 * i, 6 * i) += (i == j ? 1.0 : 0.0) * f.transpose();
      big.block<6, 6>(6 * i, 6 * j) += f(j, i) * Matrix6::Identity();
    }
  }
  const Vector36 x = big.fullPivLu().solve(-Eigen::Map<const Vector36>(r.data()));
  return Eigen::Map<const Matrix6>(x.data());
}

// A second method: Kleinman's Newton iteration from a stabilising law (poles placed at -1 to
// -6), each step a Lyapunov equation of the closed loop; it shares nothing with the
// Hamiltonian's eigenvectors.
Vector6 KleinmanGains(const ModelParameters& p, const LqrWeights& w) {
  const LinearModel m = Linearise(p);
  Matrix6 q = Matrix6::Zero();
  for (int i = 0; i < 6; ++i) q(i, i) = w.state[static_cast<std::size_t>(i)];
  const PolePlacement start = PlacePoles(p, {-1, -2, -3, -4, -5, -6});
  EXPECT_TRUE(start.Ok());
  Vector6 k = start.gains;
  for (int step = 0; step < 40; ++step) {
    const Matrix6 x = SolveLyapunov(ClosedLoop(m, k), q + w.force * k * k.transpose());
    k = -(x * m.b) / w.force;
  }
  return k;
}

LqrWeights Weights(std::array<double, 6> q, double r) {
  LqrWeights w;
  w.state = q;
  w.force = r;
  return w;
}

struct LqrCase {
  const char* name;
  ModelParameters p;
  LqrWeights w;
};

const LqrCase kDesigns[] = {
    {"the default weights", {}, DefaultLqrWeights()},
    {"unit weights", {}, Weights({1, 1, 1, 1, 1, 1}, 1)},
    {"positions only", {}, Weights({10, 0, 1, 0, 1, 0}, 0.01)},
    {"other parameters", {9.81, 0.5, 0.8, 2, 0.3, 0.7}, Weights({4, 1, 50, 0.5, 50, 0.5}, 0.05)},
    {"heavy cart", {9.8, 1.25, 0.6, 10, 1.5, 0.1}, Weights({1, 0.1, 10, 0.1, 20, 0.1}, 0.1)},
};

TEST(DesignLqr, GainsEqualKleinmansIteration) {
  for (const LqrCase& c : kDesigns) {
    const LqrDesign d = DesignLqr(c.p, c.w);
    ASSERT_TRUE(d.Ok()) << c.name << ": " << RefusalText(d.refusal);
    const Vector6 second = KleinmanGains(c.p, c.w);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(d.gains(i), second(i), 1e-7 * second.cwiseAbs().maxCoeff()) << c.name << ", k" << i + 1;
    }
  }
}

TEST(DesignLqr, SolvesTheRiccatiEquationWithAPositiveDefiniteSolution) {
  for (const LqrCase& c : kDesigns) {
    const LqrDesign d = DesignLqr(c.p, c.w);
    ASSERT_TRUE(d.Ok()) << c.name;
    const LinearModel m = Linearise(c.p);
    EXPECT_LT(d.residual, 1e-11) << c.name;
    EXPECT_EQ(d.residual, RiccatiResidual(m, c.w, d.riccati)) << c.name;
    EXPECT_EQ(d.riccati, d.riccati.transpose()) << c.name;
    const Eigen::SelfAdjointEigenSolver<Matrix6> x(d.riccati);
    EXPECT_GT(x.eigenvalues().minCoeff(), 0) << c.name;
    // u = -r^-1 b'X x in the convention u = k'x
    EXPECT_LT((d.gains + d.riccati * m.b / c.w.force).norm(), 1e-12 * d.gains.norm()) << c.name;
    EXPECT_EQ(d.closedLoop, ClosedLoopPoles(m, d.gains)) << c.name;
    for (const auto& pole : d.closedLoop) EXPECT_LT(pole.real(), 0) << c.name;
  }
}

TEST(RiccatiResidual, IsLargeForAMatrixThatIsNotTheSolution) {
  const LqrDesign d = DesignLqr({}, DefaultLqrWeights());
  ASSERT_TRUE(d.Ok());
  const LinearModel m = Linearise({});
  EXPECT_GT(RiccatiResidual(m, DefaultLqrWeights(), d.riccati * 1.01), 1e-3);
  EXPECT_GT(RiccatiResidual(m, DefaultLqrWeights(), Matrix6::Identity()), 0.1);
}

TEST(DesignLqr, TheCartGainIsMinusTheRootOfItsWeightOverTheForceWeight) {
  // The return difference at zero frequency: the cart position, a double integrator of the
  // force seen through the whole pendulum, dominates both sides of Kalman's identity, so that
  // k1^2 r = q1 whatever the other weights.
  for (const LqrCase& c : kDesigns) {
    const LqrDesign d = DesignLqr(c.p, c.w);
    ASSERT_TRUE(d.Ok()) << c.name;
    EXPECT_NEAR(d.gains(0), -std::sqrt(c.w.state[0] / c.w.force), 1e-7 * std::abs(d.gains(0))) << c.name;
  }
}

TEST(DesignLqr, TheDefaultWeightsGiveALawForTheGamesChecks) {
  const LqrDesign d = DesignLqr({}, DefaultLqrWeights());
  ASSERT_TRUE(d.Ok());
  // As the Hamiltonian and Kleinman's iteration both give them (to the last digit shown).
  const double gains[6] = {-28.284271, -48.693424, 412.946097, -17.349195, -785.647421, -195.560609};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.gains(i), gains[i], 1e-6) << "k" << i + 1;
  double fastest = 0;
  for (const auto& p : d.closedLoop) fastest = std::max(fastest, std::abs(p));
  EXPECT_NEAR(fastest, 10.1, 0.05);
  // The game's start balanced on both models, the force within 11 kgp, the cart within 0.4 m.
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    LabRunOptions o;
    o.model = model;
    o.gains = d.gains;
    const LabRun run = RunLaw(o);
    EXPECT_EQ(run.outcome.end, RunEnd::Stabilised);
    EXPECT_EQ(run.outcome.checks, model == ModelKind::Linear ? 124 : 120);
    EXPECT_LT(run.largestForce, 11 * kNewtonsPerKilogramForce);
    EXPECT_LT(run.largestDistance, 0.4);
  }
  // Bryson's own force weight, one over 98 N squared, is too quick for checks 0.05 s apart.
  LqrWeights bryson = DefaultLqrWeights();
  bryson.force = 1 / (98.0 * 98.0);
  LabRunOptions o;
  o.gains = DesignLqr({}, bryson).gains;
  EXPECT_EQ(RunOutcomeOf(o).end, RunEnd::Fallen);
}

struct LqrRefusalCase {
  const char* name;
  ModelParameters p;
  LqrWeights w;
  DesignRefusal refusal;
};

TEST(DesignLqr, RefusesWithAReason) {
  ModelParameters light;
  light.mass1 = -1;
  ModelParameters infinite;
  infinite.gravity = INFINITY;
  const LqrCase ok = kDesigns[0];
  const LqrRefusalCase cases[] = {
      {"a weight not a number", {}, Weights({1, NAN, 1, 1, 1, 1}, 1), DesignRefusal::NonFinite},
      {"an infinite force weight", {}, Weights({1, 1, 1, 1, 1, 1}, INFINITY), DesignRefusal::NonFinite},
      {"infinite gravity", infinite, ok.w, DesignRefusal::NonFinite},
      {"a negative mass", light, ok.w, DesignRefusal::InvalidModel},
      {"a negative state weight", {}, Weights({1, 1, -1, 1, 1, 1}, 1), DesignRefusal::InvalidWeight},
      {"no force weight", {}, Weights({1, 1, 1, 1, 1, 1}, 0), DesignRefusal::InvalidWeight},
      {"a negative force weight", {}, Weights({1, 1, 1, 1, 1, 1}, -1), DesignRefusal::InvalidWeight},
      // Without a weight on the cart's position nothing holds it: its double zero stays
      // unobserved and the Hamiltonian keeps eigenvalues at the origin.
      {"the cart's position free", {}, Weights({0, 1, 1, 1, 1, 1}, 1), DesignRefusal::NoStableSolution},
      {"no weights at all", {}, Weights({0, 0, 0, 0, 0, 0}, 1), DesignRefusal::NoStableSolution},
  };
  for (const LqrRefusalCase& c : cases) {
    const LqrDesign d = DesignLqr(c.p, c.w);
    EXPECT_EQ(d.refusal, c.refusal) << c.name;
    EXPECT_FALSE(d.Ok()) << c.name;
    EXPECT_EQ(d.gains, Vector6::Zero()) << c.name;
  }
}

}  // namespace
}  // namespace core::lab
