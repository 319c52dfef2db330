// The linear-quadratic regulator: the Riccati solution against Kleinman's iteration and against
// an independent solver over the whole range of weights, its residual, the zero-frequency
// identity of its first gain, the default weights, the refusals; the same for the regulator of
// the loop sampled at the checks.
#include <cmath>
#include <gtest/gtest.h>

#include "core/LabRun.h"
#include "core/Lqr.h"
#include "core/PolePlacement.h"
#include "core/Sampled.h"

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
  ModelParameters noGravity;
  noGravity.gravity = 0;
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
      {"the cart's position free", {}, Weights({0, 1, 1, 1, 1, 1}, 1), DesignRefusal::ImaginaryAxisEigenvalue},
      {"the cart free", {}, Weights({0, 0, 1, 1, 1, 1}, 1), DesignRefusal::ImaginaryAxisEigenvalue},
      {"no weights at all", {}, Weights({0, 0, 0, 0, 0, 0}, 1), DesignRefusal::ImaginaryAxisEigenvalue},
      // Without gravity the upper rod feels nothing of the cart, and its modes stay at the origin.
      {"no gravity", noGravity, ok.w, DesignRefusal::NotStabilisable},
  };
  for (const LqrRefusalCase& c : cases) {
    const LqrDesign d = DesignLqr(c.p, c.w);
    EXPECT_EQ(d.refusal, c.refusal) << c.name;
    EXPECT_FALSE(d.Ok()) << c.name;
    EXPECT_EQ(d.gains, Vector6::Zero()) << c.name;
  }
}

// Gains from an independent solver: SciPy 1.10.1's solve_continuous_are and solve_discrete_are
// (Debian's python3-scipy), each refined by Newton's method at 50 digits in mpmath, and the
// sampled model by mpmath's exponential at 50 digits; tools/design_reference.py makes them.
struct ReferenceCase {
  const char* name;
  std::array<double, 6> q;
  double r;
  ModelParameters p;
  std::array<double, 6> k;
};

constexpr std::array<double, 6> Uniform(double q) { return {q, q, q, q, q, q}; }

const LqrWeights kDefault = DefaultLqrWeights();
const ModelParameters kOther = {9.81, 0.5, 0.8, 2, 0.3, 0.7};

const ReferenceCase kContinuousReference[] = {
    {"Q = I, r = 1e-8",
     Uniform(1),
     1e-8,
     {},
     {-10000.0, -22453.8957399805, 211173.212164167, -8296.12944637583, -409190.754776105, -103169.488741018}},
    {"Q = I, r = 1e-6",
     Uniform(1),
     1e-6,
     {},
     {-1000.0, -2246.03087384539, 21253.5153913559, -816.168282271388, -41042.9233540626, -10343.0689827289}},
    {"Q = I, r = 1e-4",
     Uniform(1),
     1e-4,
     {},
     {-100.0, -225.287576318118, 2263.93313105514, -68.0366104638174, -4231.50324117644, -1061.20639279858}},
    {"Q = I, r = 0.01",
     Uniform(1),
     1e-2,
     {},
     {-10.0, -23.5435311463219, 384.339116007193, 7.89972301119786, -577.54506683773, -139.329469652171}},
    {"Q = I, r = 1",
     Uniform(1),
     1,
     {},
     {-1.0, -3.55843503523582, 232.883857108673, 18.1156904192628, -260.629910618642, -58.2901312867051}},
    {"Q = I, r = 100",
     Uniform(1),
     1e2,
     {},
     {-0.1, -0.868483648860727, 218.958308144465, 20.0632295225194, -226.027236713049, -49.2136234322919}},
    {"Q = I, r = 5.6e3",
     Uniform(1),
     5.6e3,
     {},
     {-0.0133630620956212, -0.295044007462874, 215.564905069306, 20.469273785464, -218.01948540567, -47.1258799438607}},
    {"Q = I, r = 1e4",
     Uniform(1),
     1e4,
     {},
     {-0.01, -0.253805400313507, 215.302852739256, 20.4977223862981, -217.418271541123, -46.9696884171154}},
    {"Q = I, r = 1e6",
     Uniform(1),
     1e6,
     {},
     {-0.001, -0.0783285009804666, 214.153077823535, 20.6172787055518, -214.811412746185, -46.2934714786483}},
    {"Q = I, r = 1e8",
     Uniform(1),
     1e8,
     {},
     {-1.0e-4, -0.0245812493758659, 213.78870104329, 20.6533684097799, -213.995864266337, -46.0822743030963}},
    {"Q = 100 I, r = 1",
     Uniform(1e2),
     1,
     {},
     {-10.0, -23.5435311463219, 384.339116007193, 7.89972301119786, -577.54506683773, -139.329469652171}},
    {"Q = 1.8e4 I, r = 1",
     Uniform(1.8e4),
     1,
     {},
     {-134.164078649987, -301.984654587961, 2984.1961947785, -96.4689117679597, -5628.04665407663, -1413.3563337111}},
    {"Q = 1e6 I, r = 1",
     Uniform(1e6),
     1,
     {},
     {-1000.0, -2246.03087384539, 21253.5153913559, -816.168282271388, -41042.9233540626, -10343.0689827289}},
    {"Q = 1e8 I, r = 1",
     Uniform(1e8),
     1,
     {},
     {-10000.0, -22453.8957399805, 211173.212164167, -8296.12944637583, -409190.754776105, -103169.488741018}},
    {"Q = 1e8 I, r = 1e-8",
     Uniform(1e8),
     1e-8,
     {},
     {-1.0e+8, -2.24531882076506e+8, 2.11022172978818e+9, -8.31105102105697e+7, -4.09053543776026e+9,
      -1.03140558268529e+9}},
    {"Q = 1e-8 I, r = 1e8",
     Uniform(1e-8),
     1e8,
     {},
     {-1.0e-8, -2.44957585140663e-4, 213.621685591282, 20.6696213023248, -213.623752616075, -45.9859688641599}},
    {"the default weights",
     kDefault.state,
     kDefault.force,
     {},
     {-28.2842712474619, -48.6934243372213, 412.946096880074, -17.3491946249589, -785.64742067061, -195.560608790185}},
    {"uneven weights",
     {1e8, 1e-4, 1, 1e4, 1e-2, 1e6},
     1e-3,
     {},
     {-316227.766016838, -377018.261852815, 53321.8042964188, -373741.205362513, -2.25581744075372e+6,
      -662039.0311298}},
    {"other parameters",
     {4, 1, 50, 0.5, 50, 0.5},
     0.05,
     kOther,
     {-8.94427190999916, -17.0210570199099, 479.273918102234, 22.8342016390584, -597.755214559916, -94.7322554857697}},
};

// Each gain within `relative` of itself, or of the largest gain for the small ones: the
// stiffest weights (gains of 4e9) keep 4e-9 of their size, the others 1e-11 or better.
void ExpectGains(const Vector6& got, const std::array<double, 6>& want, double relative, const char* name) {
  double largest = 0;
  for (double k : want) largest = std::max(largest, std::abs(k));
  for (int i = 0; i < 6; ++i) {
    const double k = want[static_cast<std::size_t>(i)];
    EXPECT_NEAR(got(i), k, relative * std::max(std::abs(k), 1e-3 * largest)) << name << ", k" << i + 1;
  }
}

TEST(DesignLqr, AgreesWithAnIndependentSolverFromTheSmallestWeightsToTheLargest) {
  for (const ReferenceCase& c : kContinuousReference) {
    const LqrDesign d = DesignLqr(c.p, Weights(c.q, c.r));
    ASSERT_TRUE(d.Ok()) << c.name << ": " << RefusalText(d.refusal);
    ExpectGains(d.gains, c.k, c.q[0] == 1e8 && c.r == 1e-8 ? 2e-8 : 1e-9, c.name);
    EXPECT_LT(d.residual, 1e-8) << c.name;
    for (const auto& pole : d.closedLoop) EXPECT_LT(pole.real(), 0) << c.name;
  }
}

TEST(DesignLqr, GivesTheGainsOfEveryForceWeightBetweenTwoThatWork) {
  // The design once gave up on some weights between others that worked (r = 5.6e3 between 5e3
  // and 6e3): every force weight from 1e-8 to 1e8, twenty a decade, gives a stable law whose
  // first gain is minus the root of q1 / r.
  for (int step = -160; step <= 160; ++step) {
    const double r = std::pow(10.0, step / 20.0);
    const LqrDesign d = DesignLqr({}, Weights(Uniform(1), r));
    ASSERT_TRUE(d.Ok()) << "r = " << r << ": " << RefusalText(d.refusal);
    EXPECT_NEAR(d.gains(0), -1 / std::sqrt(r), 1e-9 / std::sqrt(r)) << "r = " << r;
  }
}

const ReferenceCase kDiscreteReference[] = {
    {"Q = I, r = 1e-8",
     Uniform(1),
     1e-8,
     {},
     {-9.46132829736624, -21.7569103945962, 329.123456820096, 5.56298904320394, -498.516626557849, -120.864499807229}},
    {"Q = I, r = 1e-4",
     Uniform(1),
     1e-4,
     {},
     {-9.27138742977899, -21.3335760939304, 325.258125974072, 5.72791743364274, -490.963545708123, -118.956592987861}},
    {"Q = I, r = 1",
     Uniform(1),
     1,
     {},
     {-0.581677259273565, -2.08705928766743, 171.288997144503, 14.9159145042832, -175.731807850857, -38.6429391686667}},
    {"Q = I, r = 1e4",
     Uniform(1),
     1e4,
     {},
     {-0.00595241428736524, -0.151249971218643, 160.839677373258, 16.3000303845949, -150.242384162459,
      -31.9731307537188}},
    {"Q = I, r = 1e8",
     Uniform(1),
     1e8,
     {},
     {-5.96337354221653e-5, -0.014660464559468, 159.912563951853, 16.3908101866167, -148.17263086931,
      -31.4375727980548}},
    {"Q = 1e4 I, r = 1",
     Uniform(1e4),
     1,
     {},
     {-9.27138742977899, -21.3335760939304, 325.258125974072, 5.72791743364274, -490.963545708123, -118.956592987861}},
    {"Q = 1e8 I, r = 1",
     Uniform(1e8),
     1,
     {},
     {-9.46132829736624, -21.7569103945962, 329.123456820096, 5.56298904320394, -498.516626557849, -120.864499807229}},
    {"the default weights",
     kDefault.state,
     kDefault.force,
     {},
     {-12.965542834945, -22.7340456648509, 255.463052696591, -1.13515779163323, -417.417804393441, -101.832451989409}},
    {"Bryson's force weight",
     kDefault.state,
     1 / (98.0 * 98.0),
     {},
     {-32.5517875473769, -54.6373386843282, 390.066304572129, -25.7259829250086, -800.063425671851, -201.247847834525}},
};

TEST(DesignDiscreteLqr, AgreesWithAnIndependentSolverFromTheSmallestWeightsToTheLargest) {
  for (const ReferenceCase& c : kDiscreteReference) {
    const DiscreteLqrDesign d = DesignDiscreteLqr(c.p, Weights(c.q, c.r));
    ASSERT_TRUE(d.Ok()) << c.name << ": " << RefusalText(d.refusal);
    ExpectGains(d.gains, c.k, 1e-10, c.name);
    for (const auto& z : d.closedLoop) EXPECT_LT(std::abs(z), 1) << c.name;
  }
}

TEST(DesignDiscreteLqr, SolvesTheDiscreteEquationAndItsCostIsTheSumOverTheChecks) {
  const SampledModel m = SampleModel(Linearise({}));
  for (const ReferenceCase& c : kDiscreteReference) {
    const LqrWeights w = Weights(c.q, c.r);
    const DiscreteLqrDesign d = DesignDiscreteLqr({}, w);
    ASSERT_TRUE(d.Ok()) << c.name;
    EXPECT_LT(d.residual, 1e-12) << c.name;
    EXPECT_EQ(d.residual, DiscreteRiccatiResidual(m, w, d.riccati)) << c.name;
    EXPECT_EQ(d.riccati, d.riccati.transpose()) << c.name;
    EXPECT_GT(Eigen::SelfAdjointEigenSolver<Matrix6>(d.riccati).eigenvalues().minCoeff(), 0) << c.name;
    const double denominator = w.force + m.bd.dot(d.riccati * m.bd);
    const Vector6 k = -(m.Ad.transpose() * d.riccati * m.bd) / denominator;
    EXPECT_LT((d.gains - k).norm(), 1e-12 * k.norm()) << c.name;
    EXPECT_EQ(d.closedLoop, Eigenvalues(m.Ad + m.bd * d.gains.transpose())) << c.name;
    // The cost of the sampled loop from the game's start, summed check by check until nothing
    // is left of it, is x0' X x0.
    Vector6 x = StartVector({});
    const double expected = x.dot(d.riccati * x);
    double cost = 0;
    for (int n = 0; n < 200000 && x.norm() > 1e-12; ++n) {
      const double u = d.gains.dot(x);
      for (int i = 0; i < 6; ++i) cost += c.q[static_cast<std::size_t>(i)] * x(i) * x(i);
      cost += w.force * u * u;
      x = m.Ad * x + m.bd * u;
    }
    EXPECT_NEAR(cost, expected, 1e-9 * expected) << c.name;
  }
}

TEST(DesignDiscreteLqr, BrysonsForceWeightBalancesTheGameWhenTheDesignKnowsTheHold) {
  // The continuous law of Bryson's force weight falls at the second check; the sampled design
  // of the same weights knows that the force is held 0.05 s, and balances both models.
  LqrWeights bryson = DefaultLqrWeights();
  bryson.force = 1 / (98.0 * 98.0);
  const DiscreteLqrDesign d = DesignDiscreteLqr({}, bryson);
  ASSERT_TRUE(d.Ok());
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    LabRunOptions o;
    o.model = model;
    o.gains = d.gains;
    EXPECT_EQ(RunOutcomeOf(o).end, RunEnd::Stabilised) << (model == ModelKind::Linear ? "linear" : "full");
    o.gains = DesignLqr({}, bryson).gains;
    EXPECT_EQ(RunOutcomeOf(o).end, RunEnd::Fallen) << (model == ModelKind::Linear ? "linear" : "full");
  }
}

TEST(DesignDiscreteLqr, RefusesWithAReason) {
  ModelParameters noGravity;
  noGravity.gravity = 0;
  ModelParameters nanCart;
  nanCart.cartMass = NAN;
  const LqrRefusalCase cases[] = {
      {"a weight not a number", {}, Weights({1, NAN, 1, 1, 1, 1}, 1), DesignRefusal::NonFinite},
      {"a cart not a number", nanCart, kDefault, DesignRefusal::NonFinite},
      {"a negative state weight", {}, Weights({1, 1, -1, 1, 1, 1}, 1), DesignRefusal::InvalidWeight},
      {"no force weight", {}, Weights({1, 1, 1, 1, 1, 1}, 0), DesignRefusal::InvalidWeight},
      // The cart's double pole at the origin is a double eigenvalue 1 of the sampled model.
      {"the cart's position free", {}, Weights({0, 1, 1, 1, 1, 1}, 1), DesignRefusal::UnitCircleEigenvalue},
      {"no weights at all", {}, Weights({0, 0, 0, 0, 0, 0}, 1), DesignRefusal::UnitCircleEigenvalue},
      {"no gravity", noGravity, kDefault, DesignRefusal::NotStabilisable},
  };
  for (const LqrRefusalCase& c : cases) {
    const DiscreteLqrDesign d = DesignDiscreteLqr(c.p, c.w);
    EXPECT_EQ(d.refusal, c.refusal) << c.name;
    EXPECT_EQ(d.gains, Vector6::Zero()) << c.name;
  }
}

}  // namespace
}  // namespace core::lab
