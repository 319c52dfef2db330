// Zero-order hold by the exponential of the augmented matrix (Eigen's scaling and squaring of a
// Pade approximant), and the eigenvalues of the sampled loops.
#include "core/Sampled.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <unsupported/Eigen/MatrixFunctions>

namespace core::lab {
namespace {

using Matrix7 = Eigen::Matrix<double, 7, 7>;

// Serves both the 6 by 6 and the 7 by 7 loops. The radius starts at 0 and takes the largest
// modulus found.
template <typename Matrix>
LoopSpectrum SpectrumOf(const Matrix& m) {
  LoopSpectrum s;
  // A matrix holding an infinity or a NaN never reaches the solver: the list stays empty and the
  // infinite radius makes Stable() false.
  if (!m.allFinite()) {
    s.spectralRadius = INFINITY;
    return s;
  }
  const Eigen::EigenSolver<Matrix> solver(m, /*computeEigenvectors=*/false);
  for (Eigen::Index i = 0; i < m.rows(); ++i) s.eigenvalues.push_back(solver.eigenvalues()(i));
  std::sort(s.eigenvalues.begin(), s.eigenvalues.end(),
            [](const std::complex<double>& a, const std::complex<double>& b) {
              return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
            });
  for (const auto& z : s.eigenvalues) s.spectralRadius = std::max(s.spectralRadius, std::abs(z));
  return s;
}

}  // namespace

SampledModel SampleModel(const LinearModel& model, double periodSeconds) {
  // The bottom row stays zero because the held force does not change during the period; the
  // exponential's last column then gives the force's effect.
  Matrix7 augmented = Matrix7::Zero();
  augmented.topLeftCorner<6, 6>() = model.A * periodSeconds;
  augmented.topRightCorner<6, 1>() = model.b * periodSeconds;
  const Matrix7 e = augmented.exp();
  SampledModel s;
  s.Ad = e.topLeftCorner<6, 6>();
  s.bd = e.topRightCorner<6, 1>();
  s.periodSeconds = periodSeconds;
  return s;
}

LoopSpectrum SampledLoop(const SampledModel& model, const Vector6& gains) {
  return SpectrumOf<Matrix6>(model.Ad + model.bd * gains.transpose());
}

LoopSpectrum DelayedLoop(const SampledModel& model, const Vector6& gains) {
  Matrix7 m = Matrix7::Zero();
  m.topLeftCorner<6, 6>() = model.Ad;
  m.topRightCorner<6, 1>() = model.bd;
  // The bottom right corner stays 0: the next force depends on the state at this check, not on the
  // force now held.
  m.bottomLeftCorner<1, 6>() = gains.transpose();
  return SpectrumOf<Matrix7>(m);
}

Poles MapPolesToZ(const Poles& s, double periodSeconds) {
  Poles z{};
  // Each z keeps its pole's index. For s = -2 and T = 0.05, z = e^-0.1, about 0.905.
  for (std::size_t i = 0; i < s.size(); ++i) z[i] = std::exp(s[i] * periodSeconds);
  return z;
}

LoopReport ReportLoop(const ModelParameters& parameters, const Vector6& gains) {
  const LinearModel model = Linearise(parameters);
  const SampledModel sampled = SampleModel(model);
  LoopReport r;
  r.continuous = ClosedLoopPoles(model, gains);
  // A pole with real part exactly 0 counts as not stable.
  r.continuousStable =
      std::all_of(r.continuous.begin(), r.continuous.end(), [](const std::complex<double>& p) { return p.real() < 0; });
  r.sampled = SampledLoop(sampled, gains);
  r.delayed = DelayedLoop(sampled, gains);
  return r;
}

}  // namespace core::lab
