// The observer's design: the poles paired by sensor and placed, the gains against an independent
// computation at 50 digits, the Kalman filter against SciPy's Riccati solution refined at 50
// digits and against the error's own steady variance, the refusals, and the separation
// principle of the loop of a law on the estimate.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/MatrixEquations.h"
#include "core/Observer.h"
#include "core/PolePlacement.h"

namespace core::lab {
namespace {

using Complex = std::complex<double>;

// tools/observer_reference.py: M row by row.
using ReferenceGains = double[6][3];

// Luenberger at 50 digits through the observer's canonical form.
const ReferenceGains kTwiceTheLessonsPoles = {
    {0.6209169618966012, 0, 0}, {2.953465042256838, -0.6376830105526351, -0.001254205060205503},
    {0, 0.6357810204284767, 0}, {0, 4.417948135026344, -0.3133399486937389},
    {0, 0, 0.6500622508888447}, {0, -0.6351375965298238, 3.966687141820211},
};
const ReferenceGains kMixedPoles = {
    {0.47, 0, 0}, {2.6, -0.3081688797745822, -0.001314612879873333},
    {0, 1.15, 0}, {0, 13.61579856687583, -0.3308798804968591},
    {0, 0, 0.55}, {0, -0.3070904944279227, 5.665703599633338},
};
// The Kalman filter: SciPy's solve_discrete_are refined by Newton's method at 50 digits.
const ReferenceGains kKalmanDefault = {
    {0.5107989967581779, -0.02308562275201593, 0.001829353898739182},
    {3.644463827529948, -0.7109242093251625, 0.04733941271332673},
    {-0.07032282836888427, 0.5124719345493716, -0.03995314917198327},
    {-0.3329789581473411, 3.798409440581022, -0.4947654586863521},
    {0.005572530645106854, -0.03995314917198327, 0.4696250249920292},
    {0.1571992564925766, -0.8284145725008699, 3.005304538230234},
};
const ReferenceGains kKalmanDisturbed = {
    {0.8612668126780464, -0.1257552256642766, -0.008865319590764477},
    {24.67007315654574, -7.024488280171646, -0.2115133983599441},
    {-0.383072323665472, 0.6066631641408915, -0.02926506817671048},
    {-21.77463163043646, 10.27150008752619, -0.1842127339601572},
    {-0.02700530779323234, -0.02926506817671048, 0.4718505604124545},
    {-0.3285734203524881, -0.6835537928552991, 3.023896040149685},
};

void ExpectGains(const ObserverGains& m, const ReferenceGains& expected, double tolerance, const char* name) {
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(m(i, j), expected[i][j], tolerance * std::max(1.0, std::fabs(expected[i][j])))
          << name << ": row " << i + 1 << ", sensor " << j + 1;
    }
  }
}

Poles Twice() { return {-9.6, -9.8, -10, -10.2, -10.4, -10.6}; }

Matrix6 ErrorLoop(const ObserverGains& m) {
  const SampledModel s = SampleModel(Linearise({}));
  return (Matrix6::Identity() - m * Measurements()) * s.Ad;
}

TEST(PairPolesBySensor, GivesEachSensorARealPairOrAConjugatePair) {
  struct Case {
    const char* name;
    Poles poles;
    SensorPairs pairs;
  };
  const Complex i(0, 1);
  const Case cases[] = {
      {"six reals in order", {-1, -2, -3, -4, -5, -6}, {{{0, 1}, {2, 3}, {4, 5}}}},
      {"conjugate pairs in their places",
       {-1. + i, -1. - i, -2, -3, -4. + 2. * i, -4. - 2. * i},
       {{{0, 1}, {2, 3}, {4, 5}}}},
      // A pair straddling the sensors' places: the reals go together, the pair together.
      {"a real first, then a pair", {-1, -2. + i, -2. - i, -3, -4, -5}, {{{0, 3}, {1, 2}, {4, 5}}}},
      {"the conjugate given first", {-2. - i, -1, -2. + i, -3, -4, -5}, {{{0, 2}, {1, 3}, {4, 5}}}},
      {"three pairs", {-1. + i, -2. + i, -3. + i, -1. - i, -2. - i, -3. - i}, {{{0, 3}, {1, 4}, {2, 5}}}},
  };
  for (const Case& c : cases) {
    const SensorPairs pairs = PairPolesBySensor(c.poles);
    EXPECT_EQ(pairs, c.pairs) << c.name;
  }
}

TEST(PlaceObserverPoles, GivesTheGainsOfAnIndependentComputation) {
  const ObserverDesign twice = PlaceObserverPolesInS({}, Twice());
  ASSERT_TRUE(twice.Ok());
  ExpectGains(twice.gains, kTwiceTheLessonsPoles, 1e-12, "twice the lesson's poles");
  const Complex i(0, 1);
  const ObserverDesign mixed =
      PlaceObserverPoles({}, {0.7 + 0.2 * i, 0.7 - 0.2 * i, 0.5, -0.3, 0.6 + 0.3 * i, 0.6 - 0.3 * i});
  ASSERT_TRUE(mixed.Ok());
  ExpectGains(mixed.gains, kMixedPoles, 1e-12, "mixed poles");
}

TEST(PlaceObserverPoles, TheEstimatesErrorHasThePolesAsked) {
  const Complex i(0, 1);
  struct Case {
    const char* name;
    Poles z;
    double tolerance;  // the spread of a repeated pole: the m-th root of the precision
  };
  const Case cases[] = {
      {"twice the lesson's poles", MapPolesToZ(Twice()), 1e-12},
      {"a pair straddling two sensors", {0.5, 0.8 + 0.1 * i, 0.8 - 0.1 * i, 0.3, -0.2, 0.9}, 1e-12},
      {"poles near the unit circle", {0.999, 0.998, 0.997, 0.996, 0.995, 0.994}, 1e-9},
      {"a pole twice on each sensor", {0.6, 0.6, 0.7, 0.7, 0.4, 0.4}, 1e-6},
      {"one pole six times", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 1e-6},
  };
  for (const Case& c : cases) {
    const ObserverDesign d = PlaceObserverPoles({}, c.z);
    ASSERT_TRUE(d.Ok()) << c.name;
    EXPECT_LT(d.miss, c.tolerance) << c.name;
    EXPECT_EQ(d.miss, PoleMiss(c.z, d.poles)) << c.name;
    EXPECT_LT(PoleMiss(c.z, Eigenvalues(ErrorLoop(d.gains))), c.tolerance) << c.name;
  }
}

TEST(PlaceObserverPoles, SixPolesAtTheOriginEndAnyErrorInTwoChecks) {
  // Each sensor's block is then z^2: after two checks (I - M C) Ad has left nothing of any error.
  const ObserverDesign d = PlaceObserverPoles({}, {0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(d.Ok());
  const Matrix6 loop = ErrorLoop(d.gains);
  EXPECT_GT(loop.norm(), 1);
  EXPECT_LT((loop * loop).norm(), 1e-12);
}

TEST(PlaceObserverPoles, OnAnotherPendulumPlacesOnItsOwnModel) {
  const ModelParameters other{9.81, 0.5, 0.8, 2.0, 0.3, 0.7};
  const ObserverDesign d = PlaceObserverPolesInS(other, Twice());
  ASSERT_TRUE(d.Ok());
  const SampledModel s = SampleModel(Linearise(other));
  const Poles found = Eigenvalues((Matrix6::Identity() - d.gains * Measurements()) * s.Ad);
  EXPECT_LT(PoleMiss(MapPolesToZ(Twice()), found), 1e-11);
  // The same gains on the game's pendulum miss them.
  EXPECT_GT(PoleMiss(MapPolesToZ(Twice()), Eigenvalues(ErrorLoop(d.gains))), 0.05);
}

TEST(PlaceObserverPoles, RefusesWithAReason) {
  const Complex i(0, 1);
  struct Case {
    const char* name;
    bool inS;
    Poles poles;
    ModelParameters parameters;
    DesignRefusal refusal;
  };
  const Case cases[] = {
      {"a pole on the unit circle", false, {1, 0.5, 0.5, 0.5, 0.5, 0.5}, {}, DesignRefusal::OutsideUnitCircle},
      {"a pole outside it", false, {-1.2, 0.5, 0.5, 0.5, 0.5, 0.5}, {}, DesignRefusal::OutsideUnitCircle},
      {"a pole at 0 in s", true, {0, -1, -2, -3, -4, -5}, {}, DesignRefusal::RightHalfPlane},
      {"a pole to the right in s", true, {0.5, -1, -2, -3, -4, -5}, {}, DesignRefusal::RightHalfPlane},
      {"a complex pole alone", false, {0.5 + 0.1 * i, 0.5, 0.5, 0.5, 0.5, 0.5}, {}, DesignRefusal::MissingConjugate},
      {"a complex pole alone in s", true, {-1. + i, -1, -2, -3, -4, -5}, {}, DesignRefusal::MissingConjugate},
      {"a pole that is no number", false, {NAN, 0.5, 0.5, 0.5, 0.5, 0.5}, {}, DesignRefusal::NonFinite},
      {"an infinite pole in s", true, {-INFINITY, -1, -2, -3, -4, -5}, {}, DesignRefusal::NonFinite},
      {"a rod without length",
       false,
       {0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
       {9.8, 0, 1, 1, 1, 1},
       DesignRefusal::InvalidModel},
      {"negative gravity", true, {-1, -2, -3, -4, -5, -6}, {-9.8, 1, 1, 1, 1, 1}, DesignRefusal::InvalidModel},
  };
  for (const Case& c : cases) {
    const ObserverDesign d =
        c.inS ? PlaceObserverPolesInS(c.parameters, c.poles) : PlaceObserverPoles(c.parameters, c.poles);
    EXPECT_EQ(d.refusal, c.refusal) << c.name;
    EXPECT_FALSE(d.Ok()) << c.name;
    EXPECT_EQ(d.gains, ObserverGains::Zero()) << c.name;
  }
}

// The steady variance of the estimate's error after each correction for gains m:
// e+ = (I - M C)(Ad e+ + w) - M v gives S = F S F' + (I - M C) Q (I - M C)' + M R M', F = (I - M C) Ad.
Matrix6 SteadyErrorCovariance(const ObserverGains& m, const Matrix6& q, const Eigen::Vector3d& deviations) {
  const SampledModel s = SampleModel(Linearise({}));
  const Matrix6 correction = Matrix6::Identity() - m * Measurements();
  const Matrix6 f = correction * s.Ad;
  const Eigen::Matrix3d r = deviations.cwiseProduct(deviations).asDiagonal();
  const Matrix6 driven = correction * q * correction.transpose() + m * r * m.transpose();
  // SolveStein gives X with F'XF - X = C; the covariance solves F S F' - S = -driven.
  const std::optional<Matrix6> covariance = SolveStein(f.transpose(), -driven);
  EXPECT_TRUE(covariance.has_value());
  return covariance.value_or(Matrix6::Zero());
}

TEST(DesignKalmanFilter, GivesTheGainsOfSciPysRiccatiSolution) {
  const NoiseSettings noise;
  const ObserverDesign d = DesignKalmanFilter({}, noise, kDefaultAccelerationWeight);
  ASSERT_TRUE(d.Ok());
  ExpectGains(d.gains, kKalmanDefault, 1e-11, "the default noise");
  EXPECT_LT(d.residual, 1e-14);
  // The estimate's error expected after a correction, from the same computation.
  const double deviations[6] = {7.147020335e-4, 0.007919171165, 0.001249431384,
                                0.01092922197,  0.001196060046, 0.0100115743};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(std::sqrt(d.covariance(k, k)), deviations[k], 1e-9 * deviations[k]) << k;
  // A force disturbance is process noise of its own.
  NoiseSettings disturbed;
  disturbed.disturbanceKgp = 0.5;
  const ObserverDesign withForce = DesignKalmanFilter({}, disturbed, kDefaultAccelerationWeight);
  ASSERT_TRUE(withForce.Ok());
  ExpectGains(withForce.gains, kKalmanDisturbed, 1e-11, "a disturbance of 0.5 kgp");
}

TEST(DesignKalmanFilter, ItsGainsMakeTheErrorsVarianceLeast) {
  const NoiseSettings noise;
  const ObserverDesign d = DesignKalmanFilter({}, noise, kDefaultAccelerationWeight);
  ASSERT_TRUE(d.Ok());
  const Matrix6 q = ProcessNoise({}, noise.disturbanceKgp, kDefaultAccelerationWeight);
  const Eigen::Vector3d r = MeasurementDeviations(noise);
  // The filter's covariance is what its error settles to...
  const Matrix6 own = SteadyErrorCovariance(d.gains, q, r);
  EXPECT_LT((own - d.covariance).norm(), 1e-9 * d.covariance.norm());
  // ... and any other gains nearby leave a larger one.
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (const double step : {-0.02, 0.02}) {
        ObserverGains other = d.gains;
        other(i, j) += step * std::max(0.1, std::fabs(other(i, j)));
        EXPECT_GT(SteadyErrorCovariance(other, q, r).trace(), own.trace()) << i << ", " << j << ", " << step;
      }
    }
  }
  // Nor does the placement at twice the lesson's poles do as well.
  const ObserverDesign placed = PlaceObserverPolesInS({}, Twice());
  EXPECT_GT(SteadyErrorCovariance(placed.gains, q, r).trace(), own.trace());
}

TEST(DesignKalmanFilter, RefusesWithAReason) {
  struct Case {
    const char* name;
    NoiseSettings noise;
    double weight;
    ModelParameters parameters;
    DesignRefusal refusal;
  };
  const Case cases[] = {
      {"a cart's sensor without noise", {0, 0.1, 0.1, 0, 1}, 0.1, {}, DesignRefusal::NoMeasurementNoise},
      {"rod 2's sensor without noise", {0.001, 0.1, 0, 0, 1}, 0.1, {}, DesignRefusal::NoMeasurementNoise},
      {"no process noise", {0.001, 0.1, 0.1, 0, 1}, 0, {}, DesignRefusal::NoProcessNoise},
      {"a negative deviation", {0.001, -0.1, 0.1, 0, 1}, 0.1, {}, DesignRefusal::InvalidWeight},
      {"a negative weight", {0.001, 0.1, 0.1, 0, 1}, -0.1, {}, DesignRefusal::InvalidWeight},
      {"a negative disturbance", {0.001, 0.1, 0.1, -1, 1}, 0.1, {}, DesignRefusal::InvalidWeight},
      {"a deviation that is no number", {NAN, 0.1, 0.1, 0, 1}, 0.1, {}, DesignRefusal::NonFinite},
      {"an infinite weight", {0.001, 0.1, 0.1, 0, 1}, INFINITY, {}, DesignRefusal::NonFinite},
      {"a cart without mass", {0.001, 0.1, 0.1, 0, 1}, 0.1, {9.8, 1, 1, 0, 1, 1}, DesignRefusal::InvalidModel},
  };
  for (const Case& c : cases) {
    const ObserverDesign d = DesignKalmanFilter(c.parameters, c.noise, c.weight);
    EXPECT_EQ(d.refusal, c.refusal) << c.name;
    EXPECT_EQ(d.gains, ObserverGains::Zero()) << c.name;
  }
  // A force disturbance alone is process noise enough.
  EXPECT_TRUE(DesignKalmanFilter({}, {0.001, 0.1, 0.1, 0.5, 1}, 0).Ok());
}

TEST(DesignKalmanFilter, SolvesAcrossTheRangeOfNoises) {
  struct Case {
    const char* name;
    NoiseSettings noise;
    double weight;
  };
  const Case cases[] = {
      {"sensors a thousand times better", {1e-6, 1e-4, 1e-4, 0, 1}, 0.1},
      {"sensors a hundred times worse", {0.1, 10, 10, 0, 1}, 0.1},
      {"a tiny weight", {0.001, 0.1, 0.1, 0, 1}, 1e-6},
      {"a huge weight", {0.001, 0.1, 0.1, 0, 1}, 1e4},
      {"a disturbance alone", {0.001, 0.1, 0.1, 2, 1}, 0},
  };
  for (const Case& c : cases) {
    const ObserverDesign d = DesignKalmanFilter({}, c.noise, c.weight);
    ASSERT_TRUE(d.Ok()) << c.name;
    EXPECT_LT(d.residual, 1e-10) << c.name;
    for (const Complex& z : d.poles) EXPECT_LT(std::abs(z), 1) << c.name;
  }
}

// A pole of one set equal to one of another within the tolerance, each used once.
bool SameSets(const std::vector<Complex>& a, std::vector<Complex> b, double tolerance) {
  if (a.size() != b.size()) return false;
  for (const Complex& z : a) {
    const auto match = std::find_if(b.begin(), b.end(), [&](const Complex& w) { return std::abs(z - w) <= tolerance; });
    if (match == b.end()) return false;
    b.erase(match);
  }
  return true;
}

TEST(ObservedLoop, HasTheLawsAndTheObserversEigenvaluesTogether) {
  // The separation principle: the estimate's error goes its own way, e(n+1) = (I - M C) Ad e(n),
  // whatever the law, so the whole loop's eigenvalues are the law's on the state and the
  // observer's, with the force at once or one check late.
  const ObserverDesign twice = PlaceObserverPolesInS({}, Twice());
  const ObserverDesign kalman = DesignKalmanFilter({}, NoiseSettings{}, kDefaultAccelerationWeight);
  const Vector6 placed = PlacePoles({}, {-2, -3, -4, -5, -6, -7}).gains;
  for (const ObserverDesign* observer : {&twice, &kalman}) {
    ASSERT_TRUE(observer->Ok());
    for (const Vector6& gains : {LessonGains(), placed}) {
      for (const bool delay : {false, true}) {
        const ObservedLoopReport r = ReportObservedLoop({}, gains, observer->gains, delay);
        EXPECT_EQ(r.whole.eigenvalues.size(), delay ? 13u : 12u);
        std::vector<Complex> both = r.law.eigenvalues;
        both.insert(both.end(), r.observer.eigenvalues.begin(), r.observer.eigenvalues.end());
        EXPECT_TRUE(SameSets(r.whole.eigenvalues, both, 1e-9)) << delay;
        EXPECT_NEAR(r.whole.spectralRadius, std::max(r.law.spectralRadius, r.observer.spectralRadius), 1e-9);
        EXPECT_TRUE(SameSets(r.observer.eigenvalues, {observer->poles.begin(), observer->poles.end()}, 1e-12));
      }
    }
  }
}

TEST(ObservedLoop, OnAPendulumOtherThanTheDesignsHasOtherEigenvalues) {
  // The separation holds only where the observer's model is the pendulum: rod 2's sphere 30%
  // heavier moves the whole loop's eigenvalues away from the two sets.
  const ObserverDesign observer = PlaceObserverPolesInS({}, Twice());
  ModelParameters heavier;
  heavier.mass2 = 1.3;
  const SampledModel design = SampleModel(Linearise({}));
  const SampledModel pendulum = SampleModel(Linearise(heavier));
  const LoopSpectrum whole = SpectrumOfLoop(ObservedLoop(pendulum, design, LessonGains(), observer.gains, false));
  const ObservedLoopReport nominal = ReportObservedLoop({}, LessonGains(), observer.gains, false);
  EXPECT_FALSE(SameSets(whole.eigenvalues, nominal.whole.eigenvalues, 1e-3));
  // With the observer's model the pendulum's own, it is the separated loop again.
  const LoopSpectrum same = SpectrumOfLoop(ObservedLoop(design, design, LessonGains(), observer.gains, false));
  EXPECT_TRUE(SameSets(same.eigenvalues, nominal.whole.eigenvalues, 1e-12));
}

TEST(ObservedLoop, PredictsTheEstimateOfTheLinearModelCheckByCheck) {
  // The loop's matrix applied to (x, x^) gives the next check's (x, x^) as the observer computes
  // them on the sampled model itself, with a start the estimate does not know.
  const ObserverDesign observer = PlaceObserverPolesInS({}, Twice());
  const SampledModel s = SampleModel(Linearise({}));
  const Eigen::MatrixXd loop = ObservedLoop(s, s, LessonGains(), observer.gains, false);
  Vector6 x;
  x << 0.1, 0, -0.05, 0.2, 0.08, -0.1;
  Vector6 estimate = Measurements().transpose() * (Measurements() * x);
  Eigen::VectorXd both(12);
  both << x, estimate;
  for (int check = 0; check < 20; ++check) {
    const double u = LessonGains().dot(estimate);
    x = s.Ad * x + s.bd * u;
    const Vector6 predicted = s.Ad * estimate + s.bd * u;
    estimate = predicted + observer.gains * (Measurements() * x - Measurements() * predicted);
    both = loop * both;
    EXPECT_LT((both.head<6>() - x).norm(), 1e-12 * (1 + x.norm())) << check;
    EXPECT_LT((both.tail<6>() - estimate).norm(), 1e-12 * (1 + x.norm())) << check;
  }
}

}  // namespace
}  // namespace core::lab
