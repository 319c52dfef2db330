// Pole placement: Ackermann's gains against a second method and against gains computed
// independently at 50 digits, repeated poles, the condition number, the lesson's gains, poles
// in z on the sampled model, the refusals.
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "core/LabRun.h"
#include "core/PolePlacement.h"

namespace core::lab {
namespace {

// A second method, sharing nothing with Ackermann's formula: the coefficients of the
// characteristic polynomial of A + b k' by the Faddeev-LeVerrier recursion are affine in k
// (b k' has rank one), so six unit gains give the map and one solve the gains that match.
Polynomial6 CharacteristicPolynomial(const Matrix6& a) {
  Polynomial6 c{};
  Matrix6 m = Matrix6::Zero();
  double previous = 1;  // the coefficient of s^(6-k+1)
  for (int k = 1; k <= 6; ++k) {
    m = a * m + previous * Matrix6::Identity();
    previous = -(a * m).trace() / k;
    c[static_cast<std::size_t>(6 - k)] = previous;
  }
  return c;
}

Vector6 ToVector(const Polynomial6& c) {
  Vector6 v;
  for (int i = 0; i < 6; ++i) v(i) = c[static_cast<std::size_t>(i)];
  return v;
}

Vector6 GainsByMatchingCoefficients(const ModelParameters& p, const Poles& poles) {
  const LinearModel m = Linearise(p);
  const Vector6 open = ToVector(CharacteristicPolynomial(m.A));
  Matrix6 map;
  for (int i = 0; i < 6; ++i) map.col(i) = ToVector(CharacteristicPolynomial(ClosedLoop(m, Vector6::Unit(i)))) - open;
  return map.fullPivLu().solve(ToVector(PolynomialFromPoles(poles)) - open);
}

const Poles kLessonPoles = {-4.8, -4.9, -5.0, -5.1, -5.2, -5.3};

struct PlacementCase {
  const char* name;
  ModelParameters p;
  Poles poles;
};

const PlacementCase kPlacements[] = {
    {"the lesson's poles", {}, kLessonPoles},
    {"reals 1 to 6", {}, {-1, -2, -3, -4, -5, -6}},
    {"two complex pairs", {}, {{{-2, 1}, {-2, -1}, {-3, 2}, {-3, -2}, {-4, 0}, {-5, 0}}}},
    {"three complex pairs", {}, {{{-3, 1}, {-3, -1}, {-4, 0.5}, {-4, -0.5}, {-2.5, 3}, {-2.5, -3}}}},
    {"a pair among reals, other parameters",
     {9.81, 0.5, 0.8, 2, 0.3, 0.7},
     {{{-6, 0}, {-1.5, 2}, {-7, 0}, {-1.5, -2}, {-3, 0}, {-9, 0}}}},
    {"slow poles, heavy cart", {9.8, 1.25, 0.6, 10, 1.5, 0.1}, {-0.5, -0.8, -1.1, -1.7, -2.3, -2.9}},
};

TEST(PolynomialFromPoles, MultipliesOutRealFactorsAndConjugatePairs) {
  // (s+1)(s+2)...(s+6) = s^6 + 21 s^5 + 175 s^4 + 735 s^3 + 1624 s^2 + 1764 s + 720
  const Polynomial6 reals = PolynomialFromPoles({-1, -2, -3, -4, -5, -6});
  const Polynomial6 expected = {720, 1764, 1624, 735, 175, 21};
  EXPECT_EQ(reals, expected);
  // (s^2 + 2s + 5)^2 (s^2 + 4) for -1 +- 2i twice and +-2i: the pairs as real quadratics
  const Polynomial6 pairs = PolynomialFromPoles({{{-1, 2}, {-1, -2}, {-1, 2}, {-1, -2}, {0, 2}, {0, -2}}});
  // (s^4 + 4 s^3 + 14 s^2 + 20 s + 25)(s^2 + 4)
  const Polynomial6 expectedPairs = {100, 80, 81, 36, 18, 4};
  EXPECT_EQ(pairs, expectedPairs);
}

TEST(PolynomialOfMatrix, IsZeroAtTheMatrixOfItsOwnRoots) {
  // Cayley-Hamilton: a matrix satisfies its own characteristic polynomial.
  const Matrix6 a = ClosedLoop(Linearise({}), LessonGains());
  const Polynomial6 c = CharacteristicPolynomial(a);
  EXPECT_LT(PolynomialOfMatrix(c, a).norm(), 1e-9 * std::pow(a.norm(), 6));
  // and a diagonal matrix: p(D) holds p of each entry
  Matrix6 d = Vector6(1, 2, 3, -1, 0.5, 4).asDiagonal();
  const Polynomial6 q = PolynomialFromPoles({-1, -2, -3, -4, -5, -6});
  const Matrix6 pd = PolynomialOfMatrix(q, d);
  for (int i = 0; i < 6; ++i) {
    double expected = 1;
    for (int r = 1; r <= 6; ++r) expected *= d(i, i) + r;
    EXPECT_NEAR(pd(i, i), expected, 1e-9 * std::abs(expected)) << i;
  }
}

TEST(PlacePoles, GainsEqualThoseOfMatchingTheCharacteristicPolynomial) {
  for (const PlacementCase& c : kPlacements) {
    const PolePlacement placed = PlacePoles(c.p, c.poles);
    ASSERT_TRUE(placed.Ok()) << c.name << ": " << RefusalText(placed.refusal);
    const Vector6 second = GainsByMatchingCoefficients(c.p, c.poles);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(placed.gains(i), second(i), 1e-8 * second.cwiseAbs().maxCoeff()) << c.name << ", k" << i + 1;
    }
  }
}

TEST(PlacePoles, TheClosedLoopHasTheAskedPoles) {
  for (const PlacementCase& c : kPlacements) {
    const PolePlacement placed = PlacePoles(c.p, c.poles);
    ASSERT_TRUE(placed.Ok()) << c.name;
    // The eigenvalues reported are those of A + b k', computed afresh here.
    EXPECT_EQ(placed.achieved, ClosedLoopPoles(Linearise(c.p), placed.gains)) << c.name;
    EXPECT_EQ(placed.miss, PoleMiss(c.poles, placed.achieved)) << c.name;
    EXPECT_LT(placed.miss, 1e-3) << c.name;
    // Its characteristic polynomial is the asked one.
    const Polynomial6 got = CharacteristicPolynomial(ClosedLoop(Linearise(c.p), placed.gains));
    const Polynomial6 asked = PolynomialFromPoles(c.poles);
    for (std::size_t i = 0; i < 6; ++i)
      EXPECT_NEAR(got[i], asked[i], 1e-9 * std::max(1.0, std::abs(asked[i]))) << c.name;
  }
  // Well separated poles come back to the last digits; the lesson's cluster, 0.1 apart, only to
  // about 1e-4: its eigenvalues are that sensitive, though its polynomial matches to 1e-12.
  EXPECT_LT(PlacePoles({}, {-1, -2, -3, -4, -5, -6}).miss, 1e-9);
  EXPECT_GT(PlacePoles({}, kLessonPoles).miss, 1e-6);
}

TEST(PlacePoles, TheLessonsPolesGiveTheLessonsGainsCutToTheUnit) {
  // The page prints -86, -102, +355, -72, -994, -263: the gains with their fractions cut off
  // (-994.96 and -263.99 would round to -995 and -264). Same sign convention: u = k'x, A + b k'.
  const PolePlacement placed = PlacePoles({}, kLessonPoles);
  ASSERT_TRUE(placed.Ok());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::trunc(placed.gains(i)), LessonGains()(i)) << "k" << i + 1;
  // The exact values, as the coefficient matching gives them.
  const double exact[6] = {-86.054694, -102.360366, 355.195306, -72.060366, -994.959561, -263.986131};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(placed.gains(i), exact[i], 5e-7) << "k" << i + 1;
}

TEST(PlacePoles, TheLessonsPrintedGainsStabiliseWithPolesFarFromTheAskedOnes) {
  // Cutting the fractions moves the clustered poles a long way; the loop stays stable.
  const Poles p = ClosedLoopPoles(Linearise({}), LessonGains());
  const std::complex<double> expected[6] = {{-8.451888, -4.124439}, {-8.451888, 4.124439},  {-3.811308, -2.782551},
                                            {-3.811308, 2.782551},  {-2.736804, -0.947097}, {-2.736804, 0.947097}};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(std::abs(p[static_cast<std::size_t>(i)] - expected[i]), 0, 1e-5) << i;
  EXPECT_GT(PoleMiss(kLessonPoles, p), 3);
}

TEST(PoleMiss, PairsThePolesAtBest) {
  const Poles asked = {-1, -2, -3, -4, -5, -6};
  EXPECT_EQ(PoleMiss(asked, {-6, -5, -4, -3, -2, -1}), 0);
  EXPECT_NEAR(PoleMiss(asked, {-6, -5, -4, -3, -2, -1.25}), 0.25, 1e-15);
  EXPECT_NEAR(PoleMiss(asked, {{{-1, 0.5}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0}}}), 0.5, 1e-15);
}

struct RefusalCase {
  const char* name;
  ModelParameters p;
  Poles poles;
  DesignRefusal refusal;
};

TEST(PlacePoles, RefusesWithAReason) {
  const ModelParameters game;
  ModelParameters noGravity;
  noGravity.gravity = 0;  // rod 2 then feels nothing of the cart: x5, x6 cannot be steered
  ModelParameters noCart;
  noCart.cartMass = 0;
  ModelParameters nanRod;
  nanRod.length2 = NAN;
  const RefusalCase cases[] = {
      {"a pole not a number", game, {-1, -2, -3, -4, -5, NAN}, DesignRefusal::NonFinite},
      {"an infinite pole", game, {-1, -2, -3, -4, -5, -INFINITY}, DesignRefusal::NonFinite},
      {"a rod not a number", nanRod, kLessonPoles, DesignRefusal::NonFinite},
      {"no cart", noCart, kLessonPoles, DesignRefusal::InvalidModel},
      {"a pole at the origin", game, {-1, -2, -3, -4, -5, 0}, DesignRefusal::RightHalfPlane},
      {"a pole on the right", game, {-1, -2, -3, -4, -5, 0.5}, DesignRefusal::RightHalfPlane},
      {"a pair on the imaginary axis",
       game,
       {{{0, 1}, {0, -1}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0}}},
       DesignRefusal::RightHalfPlane},
      {"a complex pole alone",
       game,
       {{{-1, 1}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0}}},
       DesignRefusal::MissingConjugate},
      {"a pole and a stranger",
       game,
       {{{-1, 1}, {-1, -1.5}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0}}},
       DesignRefusal::MissingConjugate},
      {"poles far out", game, {-50, -60, -70, -80, -90, -100}, DesignRefusal::IllConditioned},
      {"six slow poles", game, {-0.01, -0.01, -0.01, -0.01, -0.01, -0.01}, DesignRefusal::IllConditioned},
      {"no gravity", noGravity, kLessonPoles, DesignRefusal::NotReachable},
  };
  for (const RefusalCase& c : cases) {
    const PolePlacement placed = PlacePoles(c.p, c.poles);
    EXPECT_EQ(placed.refusal, c.refusal) << c.name;
    EXPECT_FALSE(placed.Ok()) << c.name;
    EXPECT_EQ(placed.gains, Vector6::Zero()) << c.name;
    EXPECT_FALSE(RefusalText(placed.refusal).empty()) << c.name;
  }
}

TEST(PlacePoles, AnIllConditionedPlacementKeepsItsConditionNumberAndTheEigenvaluesItFound) {
  const Poles far = {-50, -60, -70, -80, -90, -100};
  const PolePlacement placed = PlacePoles({}, far);
  ASSERT_EQ(placed.refusal, DesignRefusal::IllConditioned);
  EXPECT_NEAR(placed.conditionNumber, 1.33e6, 0.01e6);
  EXPECT_GT(placed.conditionNumber, kMaxGainCondition);
  EXPECT_EQ(placed.miss, PoleMiss(far, placed.achieved));
  EXPECT_LT(placed.achieved[0].real(), -40);
}

TEST(RefusalText, EveryReasonHasItsOwnShortItalianLine) {
  const DesignRefusal all[] = {DesignRefusal::NonFinite,
                               DesignRefusal::InvalidModel,
                               DesignRefusal::RightHalfPlane,
                               DesignRefusal::OutsideUnitCircle,
                               DesignRefusal::MissingConjugate,
                               DesignRefusal::IllConditioned,
                               DesignRefusal::NotReachable,
                               DesignRefusal::InvalidWeight,
                               DesignRefusal::NotStabilisable,
                               DesignRefusal::ImaginaryAxisEigenvalue,
                               DesignRefusal::UnitCircleEigenvalue,
                               DesignRefusal::NotObservable,
                               DesignRefusal::NoMeasurementNoise,
                               DesignRefusal::NoProcessNoise};
  std::set<std::string> seen;
  for (DesignRefusal r : all) {
    const std::string text(RefusalText(r));
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 38u) << text;                               // one line of the 40-column page
    for (char ch : text) EXPECT_TRUE(ch >= ' ' && ch <= '~') << text;  // no bytes beyond ASCII
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  EXPECT_EQ(RefusalText(DesignRefusal::None), "");
  EXPECT_EQ(RefusalText(DesignRefusal::RightHalfPlane), "polo con parte reale non negativa");
}

// Gains computed independently: the coefficients of the closed loop's characteristic
// polynomial matched at 50 digits in mpmath, on the model and on the model sampled by mpmath's
// exponential (tools/design_reference.py).
struct ReferencePlacement {
  const char* name;
  Poles poles;
  std::array<double, 6> k;
};

const ReferencePlacement kRepeated[] = {
    {"-3 twice, -4 to -7",
     {-3, -3, -4, -5, -6, -7},
     {-39.3586005830904, -56.1328613077884, 339.44139941691, -28.1328613077884, -709.115743440233, -181.581840899625}},
    {"-2 six times",
     {-2, -2, -2, -2, -2, -2},
     {-0.333194502290712, -0.999583506872136, 118.466805497709, 11.0004164931279, -101.978092461474,
      -21.1628488129946}},
};

TEST(PlacePoles, PlacesRepeatedPolesAsAnyOthers) {
  for (const ReferencePlacement& c : kRepeated) {
    const PolePlacement placed = PlacePoles({}, c.poles);
    ASSERT_TRUE(placed.Ok()) << c.name << ": " << RefusalText(placed.refusal);
    for (int i = 0; i < 6; ++i) {
      const double k = c.k[static_cast<std::size_t>(i)];
      EXPECT_NEAR(placed.gains(i), k, 1e-11 * std::abs(k)) << c.name << ", k" << i + 1;
    }
  }
  // With their conjugate pairs too, six equal ones and six 0.001 apart: the polynomial is the
  // asked one, and the eigenvalues come back spread around the repeated pole by about the m-th
  // root of the precision (1e-2 of the size for six).
  const Poles sets[] = {{-3, -3, -4, -5, -6, -7},
                        {-2, -2, -2, -2, -2, -2},
                        {-5, -5, -5, -5, -5, -5},
                        {-5, -5.001, -5.002, -5.003, -5.004, -5.005},
                        {{{-1, 1}, {-1, -1}, {-1, 1}, {-1, -1}, {-5, 0}, {-6, 0}}}};
  for (const Poles& poles : sets) {
    const PolePlacement placed = PlacePoles({}, poles);
    ASSERT_TRUE(placed.Ok()) << poles[0] << ": " << RefusalText(placed.refusal);
    const Polynomial6 got = CharacteristicPolynomial(ClosedLoop(Linearise({}), placed.gains));
    const Polynomial6 asked = PolynomialFromPoles(poles);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], asked[i], 1e-9 * std::max(1.0, asked[i])) << poles[0];
    EXPECT_LT(placed.miss, 0.02 * std::abs(poles[0])) << poles[0];
  }
}

TEST(PlacePoles, TheConditionNumberIsTheLargestChangeOfThePolynomialPerChangeOfTheGains) {
  // Measured here from outside: the polynomial of A + b k' with one gain changed by a part e of
  // itself, for each gain; the coefficient of s^m scaled by the size of the largest pole to
  // the power 6 - m; the largest sum of the changes over the gains, per e. The polynomial is
  // affine in the gains, so that e may be large.
  struct Case {
    const char* name;
    Poles poles;
    double condition;
  };
  const Case cases[] = {
      {"the lesson's poles", kLessonPoles, 71.2},
      {"reals 1 to 6", {-1, -2, -3, -4, -5, -6}, 8.88},
      {"-2 six times", {-2, -2, -2, -2, -2, -2}, 271},
      {"-10 to -60", {-10, -20, -30, -40, -50, -60}, 3.06e4},
      {"-1000 and -2 to -6", {-1000, -2, -3, -4, -5, -6}, 9.86},
  };
  const LinearModel m = Linearise({});
  for (const Case& c : cases) {
    const PolePlacement placed = PlacePoles({}, c.poles);
    ASSERT_TRUE(placed.Ok()) << c.name;
    double scale = 0;
    for (const auto& p : c.poles) scale = std::max(scale, std::abs(p));
    const double e = 1e-3;
    const Polynomial6 at = CharacteristicPolynomial(ClosedLoop(m, placed.gains));
    std::array<double, 6> change{};
    for (int i = 0; i < 6; ++i) {
      Vector6 k = placed.gains;
      k(i) *= 1 + e;
      const Polynomial6 moved = CharacteristicPolynomial(ClosedLoop(m, k));
      for (std::size_t j = 0; j < 6; ++j) change[j] += std::abs(moved[j] - at[j]) / e;
    }
    double measured = 0;
    for (std::size_t j = 0; j < 6; ++j) measured = std::max(measured, change[j] / std::pow(scale, 6.0 - j));
    EXPECT_NEAR(placed.conditionNumber, measured, 1e-6 * measured) << c.name;
    EXPECT_NEAR(placed.conditionNumber, c.condition, 0.01 * c.condition) << c.name;
  }
}

TEST(PairWithPoles, PutsEachEigenvalueBesideItsPole) {
  const Poles asked = {{{-2, 1}, {-2, -1}, {-6, 0}, {-1, 0}, {-4, 0}, {-3, 0}}};
  const Poles found = {{{-6.01, 0}, {-4, 0}, {-3, 0}, {-2, -1.02}, {-2, 1.02}, {-0.99, 0}}};
  const Poles paired = PairWithPoles(asked, found);
  const Poles expected = {{{-2, 1.02}, {-2, -1.02}, {-6.01, 0}, {-0.99, 0}, {-4, 0}, {-3, 0}}};
  EXPECT_EQ(paired, expected);
  // The lesson's design: each eigenvalue found goes beside the pole it came from.
  const PolePlacement placed = PlacePoles({}, kLessonPoles);
  const Poles lesson = PairWithPoles(kLessonPoles, placed.achieved);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_LT(std::abs(lesson[i] - kLessonPoles[i]), 2e-4) << i;
}

const ReferencePlacement kDiscrete[] = {
    {"six at 0",
     {0, 0, 0, 0, 0, 0},
     {-329141.054881696, -57599.6846042968, -327298.459296255, -57550.3180982013, -377998.912932883,
      -60119.0530812164}},
    {"0.5 to 0.8, two repeated",
     {0.5, 0.5, 0.6, 0.6, 0.7, 0.8},
     {-789.93853171607, -585.871077689419, -204.730697644888, -554.985714695824, -3089.18542748348, -899.423631049385}},
    {"a pair, a negative one",
     {{{0.8, 0.1}, {0.8, -0.1}, {0.7, 0}, {-0.3, 0}, {0.2, 0}, {0.9, 0}}},
     {-513.460045615445, -535.347925765078, 278.108671724674, -498.681025497844, -3290.4964455484, -955.103264186996}},
    {"the lesson's poles mapped",
     MapPolesToZ(kLessonPoles),
     {-40.4955394054643, -49.4363922065453, 237.862418515044, -27.8629800265007, -538.28804943531, -139.710523063998}},
};

TEST(PlaceDiscretePoles, GivesTheSampledLoopTheAskedPoles) {
  const SampledModel m = SampleModel(Linearise({}));
  for (const ReferencePlacement& c : kDiscrete) {
    const PolePlacement placed = PlaceDiscretePoles({}, c.poles);
    ASSERT_TRUE(placed.Ok()) << c.name << ": " << RefusalText(placed.refusal);
    for (int i = 0; i < 6; ++i) {
      const double k = c.k[static_cast<std::size_t>(i)];
      EXPECT_NEAR(placed.gains(i), k, 1e-9 * std::abs(k)) << c.name << ", k" << i + 1;
    }
    EXPECT_EQ(placed.achieved, Eigenvalues(m.Ad + m.bd * placed.gains.transpose())) << c.name;
    // Six poles at 0 come back within the sixth root of the precision, 0.03.
    EXPECT_LT(placed.miss, 0.05) << c.name;
  }
}

TEST(PlaceDiscretePoles, SixPolesAtTheOriginBringTheSampledLoopToRestInSixChecks) {
  const PolePlacement placed = PlaceDiscretePoles({}, {0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(placed.Ok());
  const SampledModel m = SampleModel(Linearise({}));
  Vector6 x = StartVector({});
  double largest = 0;
  for (int n = 0; n < 6; ++n) {
    x = (m.Ad + m.bd * placed.gains.transpose()) * x;
    largest = std::max(largest, x.norm());
  }
  // On the way the cart goes a metre and more; after six checks what is left is the rounding of
  // gains of 3e5, 5e-5 of the start.
  const double start = StartVector({}).norm();
  EXPECT_GT(largest, 1);
  EXPECT_LT(x.norm(), 1e-4 * start);
}

TEST(PlaceDiscretePoles, TheLessonsPolesMappedByTheHoldBalanceTheGame) {
  const PolePlacement placed = PlaceDiscretePoles({}, MapPolesToZ(kLessonPoles));
  ASSERT_TRUE(placed.Ok());
  EXPECT_LT(placed.conditionNumber, 100);
  LabRunOptions o;
  o.gains = placed.gains;
  const RunOutcome outcome = RunOutcomeOf(o);
  EXPECT_EQ(outcome.end, RunEnd::Stabilised);
  EXPECT_EQ(outcome.checks, 62);
}

TEST(PlaceDiscretePoles, RefusesWithAReason) {
  ModelParameters noGravity;
  noGravity.gravity = 0;
  ModelParameters nanRod;
  nanRod.length1 = NAN;
  const RefusalCase cases[] = {
      {"a pole not a number", {}, {0, 0, 0, 0, 0, NAN}, DesignRefusal::NonFinite},
      {"a rod not a number", nanRod, {0, 0, 0, 0, 0, 0}, DesignRefusal::NonFinite},
      {"a pole at 1", {}, {0, 0, 0, 0, 0, 1}, DesignRefusal::OutsideUnitCircle},
      {"a pole at -1", {}, {0, 0, 0, 0, 0, -1}, DesignRefusal::OutsideUnitCircle},
      {"a pole outside", {}, {0, 0, 0, 0, 0, 1.5}, DesignRefusal::OutsideUnitCircle},
      {"a pair on the circle",
       {},
       {{{0.6, 0.8}, {0.6, -0.8}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
       DesignRefusal::OutsideUnitCircle},
      {"a complex pole alone",
       {},
       {{{0.5, 0.5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
       DesignRefusal::MissingConjugate},
      {"no gravity", noGravity, {0, 0, 0, 0, 0, 0}, DesignRefusal::NotReachable},
  };
  for (const RefusalCase& c : cases) {
    const PolePlacement placed = PlaceDiscretePoles(c.p, c.poles);
    EXPECT_EQ(placed.refusal, c.refusal) << c.name;
    EXPECT_EQ(placed.gains, Vector6::Zero()) << c.name;
  }
}

}  // namespace
}  // namespace core::lab
