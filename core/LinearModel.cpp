// The linearised model in double: the entries of A and b are the coefficients of the game's
// Derivatives, formed by the same expressions.
#include "core/LinearModel.h"

#include <algorithm>
#include <cmath>

namespace core::lab {
namespace {

bool Positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool ParametersAreValid(const ModelParameters& p) {
  return std::isfinite(p.gravity) && p.gravity >= 0 && Positive(p.length1) && Positive(p.length2) &&
         Positive(p.cartMass) && Positive(p.mass1) && Positive(p.mass2);
}

bool ParametersAreFinite(const ModelParameters& p) {
  return std::isfinite(p.gravity) && std::isfinite(p.length1) && std::isfinite(p.length2) &&
         std::isfinite(p.cartMass) && std::isfinite(p.mass1) && std::isfinite(p.mass2);
}

ModelParameters ParametersOf(const core::SimulationRecord& r) {
  return {r.gravity, r.length1, r.length2, r.cartMass, r.mass1, r.mass2};
}

core::SimulationRecord WithParameters(core::SimulationRecord r, const ModelParameters& p) {
  r.gravity = static_cast<float>(p.gravity);
  r.length1 = static_cast<float>(p.length1);
  r.length2 = static_cast<float>(p.length2);
  r.cartMass = static_cast<float>(p.cartMass);
  r.mass1 = static_cast<float>(p.mass1);
  r.mass2 = static_cast<float>(p.mass2);
  return r;
}

LinearModel Linearise(const ModelParameters& p) {
  const double g = p.gravity, M = p.cartMass, m1 = p.mass1, m2 = p.mass2, l1 = p.length1, l2 = p.length2;
  LinearModel m;
  // f1 = x2
  m.A(0, 1) = 1;
  // f2 = -x3 (m1 + m2) g / M + u / M
  m.A(1, 2) = -(m1 + m2) * g / M;
  m.b(1) = 1 / M;
  // f3 = x4
  m.A(2, 3) = 1;
  // f4 = (m2/m1 + m1/M + m2/M + 1) x3 g / l1 - x5 m2 g / (m1 l1) - u / (M l1)
  m.A(3, 2) = (((m2 / m1 + m1 / M) + m2 / M) + 1) * g / l1;
  m.A(3, 4) = -m2 * g / (m1 * l1);
  m.b(3) = -1 / (M * l1);
  // f5 = x6
  m.A(4, 5) = 1;
  // f6 = -x3 (m1 + m2) g / (l2 m1) + (m1 + m2) x5 g / (l2 m1)
  m.A(5, 2) = -(m1 + m2) / (l2 * m1) * g;
  m.A(5, 4) = (m1 + m2) / (l2 * m1) * g;
  return m;
}

Matrix6 ClosedLoop(const LinearModel& model, const Vector6& gains) { return model.A + model.b * gains.transpose(); }

Poles Eigenvalues(const Matrix6& m) {
  const Eigen::EigenSolver<Matrix6> solver(m, /*computeEigenvectors=*/false);
  Poles poles{};
  for (int i = 0; i < 6; ++i) poles[static_cast<std::size_t>(i)] = solver.eigenvalues()(i);
  std::sort(poles.begin(), poles.end(), [](const std::complex<double>& a, const std::complex<double>& b) {
    return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
  });
  return poles;
}

Poles OpenLoopPoles(const LinearModel& model) { return Eigenvalues(model.A); }

Poles ClosedLoopPoles(const LinearModel& model, const Vector6& gains) { return Eigenvalues(ClosedLoop(model, gains)); }

core::Vector6 ToGameVector(const Vector6& values) {
  core::Vector6 k{};
  for (int i = 1; i <= 6; ++i) k[static_cast<std::size_t>(i)] = static_cast<float>(values(i - 1));
  return k;
}

Vector6 FromGameVector(const core::Vector6& values) {
  Vector6 k;
  for (int i = 1; i <= 6; ++i) k(i - 1) = values[static_cast<std::size_t>(i)];
  return k;
}

Vector6 LessonGains() { return FromGameGains(core::kLessonGains); }

}  // namespace core::lab
