// The observer's gains by placement (three outputs, Ackermann's dual formula per sensor) or by
// the filter's Riccati equation (the structure-preserving doubling algorithm, then Newton's
// steps), and the loop of a law on the estimate.
#include "core/Observer.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unsupported/Eigen/MatrixFunctions>

#include "core/MatrixEquations.h"
#include "core/PolePlacement.h"
#include "core/Run.h"

namespace core::lab {
namespace {

using Complex = std::complex<double>;
using Matrix3 = Eigen::Matrix3d;
using Matrix63 = Eigen::Matrix<double, 6, 3>;

constexpr double kPiDouble = 3.14159265358979323846;
// The state indices of the three measurements: x1, x3, x5.
constexpr std::array<int, 3> kMeasured = {0, 2, 4};
// O is taken as singular when its reciprocal condition number is below this.
constexpr double kObservabilityTolerance = 1e-12;
// The doubling algorithm converges quadratically; it stops when a step changes the solution by
// less than this fraction of it, or after kMaxDoublings steps.
constexpr double kDoublingConverged = 1e-15;
constexpr int kMaxDoublings = 100;
constexpr int kMaxNewtonSteps = 5;
// The largest relative residual a filter's solution may keep (the one found lies at 1e-16).
constexpr double kResidualTolerance = 1e-9;

double Scale(const Complex& p) { return std::max(1.0, std::abs(p)); }

bool Finite(const Complex& p) { return std::isfinite(p.real()) && std::isfinite(p.imag()); }

std::optional<std::size_t> ConjugateOf(const Poles& poles, std::size_t i, const std::array<bool, 6>& taken) {
  const Complex wanted = std::conj(poles[i]);
  for (std::size_t j = 0; j < poles.size(); ++j) {
    if (j != i && !taken[j] && std::abs(poles[j] - wanted) <= kPoleTolerance * Scale(wanted)) return j;
  }
  return std::nullopt;
}

template <typename Inside>
DesignRefusal CheckPoles(const ModelParameters& parameters, const Poles& poles, DesignRefusal outside, Inside inside) {
  if (!ParametersAreFinite(parameters) || !std::all_of(poles.begin(), poles.end(), Finite)) {
    return DesignRefusal::NonFinite;
  }
  if (!ParametersAreValid(parameters)) return DesignRefusal::InvalidModel;
  if (!std::all_of(poles.begin(), poles.end(), inside)) return outside;
  std::array<bool, 6> taken{};
  for (std::size_t i = 0; i < poles.size(); ++i) {
    if (taken[i] || poles[i].imag() == 0) continue;
    const auto partner = ConjugateOf(poles, i, taken);
    if (!partner) return DesignRefusal::MissingConjugate;
    taken[i] = taken[*partner] = true;
  }
  return DesignRefusal::None;
}

ObserverDesign Refused(DesignRefusal why) {
  ObserverDesign d;
  d.refusal = why;
  return d;
}

// z^2 - (a + b) z + a b for a real pair or a conjugate pair: real coefficients.
Matrix6 QuadraticOfMatrix(const Complex& a, const Complex& b, const Matrix6& m) {
  const double sum = (a + b).real(), product = (a * b).real();
  return m * m - sum * m + product * Matrix6::Identity();
}

// Ad, bd and the state one check on per unit of each of the three accelerations held, from
// one exponential of the augmented matrix [A b E; 0 0 0] T, E = [e2 e4 e6].
struct SampledWithAccelerations {
  Matrix6 ad;
  Vector6 bd;
  Matrix63 g;
};

SampledWithAccelerations SampleWithAccelerations(const ModelParameters& parameters) {
  using Matrix10 = Eigen::Matrix<double, 10, 10>;
  const LinearModel model = Linearise(parameters);
  Matrix10 augmented = Matrix10::Zero();
  augmented.topLeftCorner<6, 6>() = model.A * kCheckSeconds;
  augmented.block<6, 1>(0, 6) = model.b * kCheckSeconds;
  for (int i = 0; i < 3; ++i) augmented(kMeasured[static_cast<std::size_t>(i)] + 1, 7 + i) = kCheckSeconds;
  const Matrix10 e = augmented.exp();
  return {e.topLeftCorner<6, 6>(), e.block<6, 1>(0, 6), e.block<6, 3>(0, 7)};
}

// The filter's Riccati equation in the form of a regulator's, with A = Ad', B = C':
// X = A'XA - A'XB (R + B'XB)^-1 B'XA + Q, X the covariance P of the error before a correction.
struct FilterEquation {
  Matrix6 a;
  Eigen::Matrix<double, 6, 3> b;
  Matrix6 q;
  Matrix3 r;
};

Matrix6 ResidualMatrix(const FilterEquation& f, const Matrix6& x) {
  const Matrix3 s = f.r + f.b.transpose() * x * f.b;
  const Eigen::Matrix<double, 3, 6> bxa = f.b.transpose() * x * f.a;
  return f.a.transpose() * x * f.a - x - bxa.transpose() * s.ldlt().solve(bxa) + f.q;
}

double RelativeResidual(const FilterEquation& f, const Matrix6& x) {
  const Matrix3 s = f.r + f.b.transpose() * x * f.b;
  const Eigen::Matrix<double, 3, 6> bxa = f.b.transpose() * x * f.a;
  const Matrix6 axa = f.a.transpose() * x * f.a;
  const Matrix6 quadratic = bxa.transpose() * s.ldlt().solve(bxa);
  const double scale = f.q.norm() + x.norm() + axa.norm() + quadratic.norm();
  const double residual = (axa - x - quadratic + f.q).norm();
  return scale > 0 ? residual / scale : residual;
}

// The structure-preserving doubling algorithm: A0 = A, G0 = B R^-1 B', H0 = Q, and
//   A+ = A (I + G H)^-1 A,  G+ = G + A (I + G H)^-1 G A',  H+ = H + A' H (I + G H)^-1 A,
// H tending to the stabilising X quadratically when one exists.
std::optional<Matrix6> Doubling(const FilterEquation& f) {
  Matrix6 a = f.a;
  Matrix6 g = f.b * f.r.ldlt().solve(f.b.transpose());
  Matrix6 h = f.q;
  for (int step = 0; step < kMaxDoublings; ++step) {
    const Eigen::PartialPivLU<Matrix6> w(Matrix6::Identity() + g * h);
    const Matrix6 wa = w.solve(a);
    const Matrix6 wg = w.solve(g);
    const Matrix6 next = h + a.transpose() * h * wa;
    g = g + a * wg * a.transpose();
    a = a * wa;
    g = (g + g.transpose()) / 2;
    const Matrix6 symmetric = (next + next.transpose()) / 2;
    if (!symmetric.allFinite()) return std::nullopt;
    const double change = (symmetric - h).norm();
    h = symmetric;
    if (change <= kDoublingConverged * h.norm()) return h;
  }
  return std::nullopt;
}

// Newton's (Hewer's) steps: at the loop F = A + B K of the current X, F' D F - D = -residual.
Matrix6 Refine(const FilterEquation& f, Matrix6 x) {
  double best = RelativeResidual(f, x);
  for (int step = 0; step < kMaxNewtonSteps && best > 0; ++step) {
    const Matrix3 s = f.r + f.b.transpose() * x * f.b;
    const Eigen::Matrix<double, 3, 6> k = -s.ldlt().solve(f.b.transpose() * x * f.a);
    const std::optional<Matrix6> delta = SolveStein(f.a + f.b * k, -ResidualMatrix(f, x));
    if (!delta) break;
    Matrix6 next = x + *delta;
    next = (next + next.transpose()) / 2;
    const double residual = RelativeResidual(f, next);
    if (!(residual < best)) break;
    x = next;
    best = residual;
  }
  return x;
}

Matrix6 ErrorLoop(const Matrix6& ad, const ObserverGains& m) { return (Matrix6::Identity() - m * Measurements()) * ad; }

}  // namespace

MeasurementMatrix Measurements() {
  MeasurementMatrix c = MeasurementMatrix::Zero();
  for (int i = 0; i < 3; ++i) c(i, kMeasured[static_cast<std::size_t>(i)]) = 1;
  return c;
}

GameObserverGains ToGameObserverGains(const ObserverGains& m) {
  GameObserverGains g{};
  for (std::size_t k = 0; k < g.size(); ++k) {
    g[k] = static_cast<float>(m(static_cast<Eigen::Index>(k / 3), static_cast<Eigen::Index>(k % 3)));
  }
  return g;
}

ObserverGains FromGameObserverGains(const GameObserverGains& g) {
  ObserverGains m;
  for (std::size_t k = 0; k < g.size(); ++k) {
    m(static_cast<Eigen::Index>(k / 3), static_cast<Eigen::Index>(k % 3)) = g[k];
  }
  return m;
}

Eigen::Vector3d MeasurementDeviations(const NoiseSettings& n) {
  return {n.positionMetres, n.angle1Degrees * kPiDouble / 180, n.angle2Degrees * kPiDouble / 180};
}

SensorPairs PairPolesBySensor(const Poles& poles) {
  SensorPairs pairs{};
  std::array<bool, 6> taken{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < poles.size() && count < pairs.size(); ++i) {
    if (taken[i]) continue;
    taken[i] = true;
    std::optional<std::size_t> partner;
    if (poles[i].imag() != 0) {
      partner = ConjugateOf(poles, i, taken);
    } else {
      for (std::size_t j = i + 1; j < poles.size() && !partner; ++j) {
        if (!taken[j] && poles[j].imag() == 0) partner = j;
      }
    }
    // A set without every conjugate (refused before) pairs what is left in order.
    if (!partner) {
      for (std::size_t j = i + 1; j < poles.size() && !partner; ++j) {
        if (!taken[j]) partner = j;
      }
    }
    if (!partner) break;
    taken[*partner] = true;
    pairs[count++] = {i, *partner};
  }
  return pairs;
}

ObserverDesign PlaceObserverPoles(const ModelParameters& parameters, const Poles& zPoles) {
  const DesignRefusal refusal = CheckPoles(parameters, zPoles, DesignRefusal::OutsideUnitCircle,
                                           [](const Complex& z) { return std::abs(z) < 1; });
  if (refusal != DesignRefusal::None) return Refused(refusal);
  const SampledModel model = SampleModel(Linearise(parameters));
  const Matrix6& ad = model.Ad;
  if (!ad.allFinite()) return Refused(DesignRefusal::NonFinite);
  const MeasurementMatrix c = Measurements();
  Matrix6 o;
  for (int i = 0; i < 3; ++i) {
    o.row(2 * i) = c.row(i);
    o.row(2 * i + 1) = c.row(i) * ad;
  }
  const Eigen::FullPivLU<Matrix6> lu(o);
  if (!lu.isInvertible() || !(lu.rcond() >= kObservabilityTolerance)) return Refused(DesignRefusal::NotObservable);
  const SensorPairs pairs = PairPolesBySensor(zPoles);
  Matrix63 l;
  for (int i = 0; i < 3; ++i) {
    const auto& pair = pairs[static_cast<std::size_t>(i)];
    const Vector6 w = lu.solve(Vector6::Unit(2 * i + 1));
    l.col(i) = QuadraticOfMatrix(zPoles[pair[0]], zPoles[pair[1]], ad) * w;
  }
  ObserverDesign d;
  d.gains = ad.partialPivLu().solve(l);
  if (!d.gains.allFinite()) return Refused(DesignRefusal::NotObservable);
  d.poles = Eigenvalues(ErrorLoop(ad, d.gains));
  d.miss = PoleMiss(zPoles, d.poles);
  return d;
}

ObserverDesign PlaceObserverPolesInS(const ModelParameters& parameters, const Poles& sPoles) {
  if (!std::all_of(sPoles.begin(), sPoles.end(), Finite)) return Refused(DesignRefusal::NonFinite);
  if (!std::all_of(sPoles.begin(), sPoles.end(), [](const Complex& s) { return s.real() < 0; })) {
    return Refused(DesignRefusal::RightHalfPlane);
  }
  // The conjugates are checked in s, where they were given; e^(sT) keeps them conjugate.
  const DesignRefusal refusal =
      CheckPoles(parameters, sPoles, DesignRefusal::RightHalfPlane, [](const Complex&) { return true; });
  if (refusal != DesignRefusal::None) return Refused(refusal);
  return PlaceObserverPoles(parameters, MapPolesToZ(sPoles));
}

Matrix6 ProcessNoise(const ModelParameters& parameters, double disturbanceKgp, double accelerationWeight) {
  const SampledWithAccelerations s = SampleWithAccelerations(parameters);
  const double force = disturbanceKgp * kNewtonsPerKilogramForce;
  return force * force * s.bd * s.bd.transpose() + accelerationWeight * accelerationWeight * s.g * s.g.transpose();
}

ObserverDesign DesignKalmanFilter(const ModelParameters& parameters, const NoiseSettings& noise,
                                  double accelerationWeight) {
  const Eigen::Vector3d deviations = MeasurementDeviations(noise);
  if (!ParametersAreFinite(parameters) || !deviations.allFinite() || !std::isfinite(noise.disturbanceKgp) ||
      !std::isfinite(accelerationWeight)) {
    return Refused(DesignRefusal::NonFinite);
  }
  if (!ParametersAreValid(parameters)) return Refused(DesignRefusal::InvalidModel);
  if ((deviations.array() < 0).any() || noise.disturbanceKgp < 0 || accelerationWeight < 0) {
    return Refused(DesignRefusal::InvalidWeight);
  }
  if ((deviations.array() == 0).any()) return Refused(DesignRefusal::NoMeasurementNoise);
  if (noise.disturbanceKgp == 0 && accelerationWeight == 0) return Refused(DesignRefusal::NoProcessNoise);

  const SampledModel model = SampleModel(Linearise(parameters));
  const MeasurementMatrix c = Measurements();
  FilterEquation f;
  f.a = model.Ad.transpose();
  f.b = c.transpose();
  f.q = ProcessNoise(parameters, noise.disturbanceKgp, accelerationWeight);
  f.r = deviations.cwiseProduct(deviations).asDiagonal();
  if (!f.a.allFinite() || !f.q.allFinite()) return Refused(DesignRefusal::NonFinite);
  const std::optional<Matrix6> start = Doubling(f);
  if (!start) return Refused(DesignRefusal::UnitCircleEigenvalue);
  const Matrix6 p = Refine(f, *start);

  ObserverDesign d;
  const Matrix3 s = c * p * c.transpose() + f.r;
  d.gains = p * c.transpose() * s.inverse();
  d.covariance = (Matrix6::Identity() - d.gains * c) * p;
  d.covariance = (d.covariance + d.covariance.transpose()) / 2;
  d.residual = RelativeResidual(f, p);
  d.poles = Eigenvalues(ErrorLoop(model.Ad, d.gains));
  const bool stable = std::all_of(d.poles.begin(), d.poles.end(), [](const Complex& z) { return std::abs(z) < 1; });
  if (!d.gains.allFinite() || !stable || !(d.residual <= kResidualTolerance)) {
    return Refused(DesignRefusal::UnitCircleEigenvalue);
  }
  return d;
}

LoopSpectrum SpectrumOfLoop(const Eigen::MatrixXd& loop) {
  LoopSpectrum s;
  if (!loop.allFinite()) {
    s.spectralRadius = INFINITY;
    return s;
  }
  const Eigen::EigenSolver<Eigen::MatrixXd> solver(loop, /*computeEigenvectors=*/false);
  for (Eigen::Index i = 0; i < loop.rows(); ++i) s.eigenvalues.push_back(solver.eigenvalues()(i));
  std::sort(s.eigenvalues.begin(), s.eigenvalues.end(), [](const Complex& a, const Complex& b) {
    return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
  });
  for (const Complex& z : s.eigenvalues) s.spectralRadius = std::max(s.spectralRadius, std::abs(z));
  return s;
}

Eigen::MatrixXd ObservedLoop(const SampledModel& pendulum, const SampledModel& observer, const Vector6& gains,
                             const ObserverGains& m, bool delayOneCheck) {
  const Matrix6 mc = m * Measurements();
  const Matrix6 correction = Matrix6::Identity() - mc;
  const int size = delayOneCheck ? 13 : 12;
  Eigen::MatrixXd loop = Eigen::MatrixXd::Zero(size, size);
  loop.topLeftCorner(6, 6) = pendulum.Ad;
  loop.block(6, 0, 6, 6) = mc * pendulum.Ad;
  if (delayOneCheck) {
    // The pending force: applied over this step, and the new one asked from this estimate.
    loop.block(0, 12, 6, 1) = pendulum.bd;
    loop.block(6, 6, 6, 6) = correction * observer.Ad;
    loop.block(6, 12, 6, 1) = correction * observer.bd + mc * pendulum.bd;
    loop.block(12, 6, 1, 6) = gains.transpose();
  } else {
    loop.block(0, 6, 6, 6) = pendulum.bd * gains.transpose();
    loop.block(6, 6, 6, 6) =
        correction * (observer.Ad + observer.bd * gains.transpose()) + mc * pendulum.bd * gains.transpose();
  }
  return loop;
}

ObservedLoopReport ReportObservedLoop(const ModelParameters& parameters, const Vector6& gains, const ObserverGains& m,
                                      bool delayOneCheck) {
  const SampledModel model = SampleModel(Linearise(parameters));
  ObservedLoopReport r;
  r.law = delayOneCheck ? DelayedLoop(model, gains) : SampledLoop(model, gains);
  r.observer = SpectrumOfLoop(ErrorLoop(model.Ad, m));
  r.whole = SpectrumOfLoop(ObservedLoop(model, model, gains, m, delayOneCheck));
  return r;
}

}  // namespace core::lab
