// The Riccati equation by the eigenvectors of the Hamiltonian matrix.
#include "core/Lqr.h"

#include <algorithm>
#include <cmath>

namespace core::lab {
namespace {

using Matrix12 = Eigen::Matrix<double, 12, 12>;
using ComplexMatrix6 = Eigen::Matrix<std::complex<double>, 6, 6>;

constexpr double kDegree = 3.14159265358979323846 / 180;

// An eigenvalue of the Hamiltonian closer to the imaginary axis than this fraction of the
// largest is taken to lie on it.
constexpr double kAxisTolerance = 1e-10;

double Square(double v) { return v * v; }

Matrix6 StateWeight(const LqrWeights& w) {
  Matrix6 q = Matrix6::Zero();
  for (int i = 0; i < 6; ++i) q(i, i) = w.state[static_cast<std::size_t>(i)];
  return q;
}

}  // namespace

LqrWeights DefaultLqrWeights() {
  LqrWeights w;
  w.state = {1 / Square(0.25), 1 / Square(1.0),         1 / Square(5 * kDegree),
             1 / Square(1.0),  1 / Square(5 * kDegree), 1 / Square(1.0)};
  w.force = 0.02;
  return w;
}

double RiccatiResidual(const LinearModel& model, const LqrWeights& weights, const Matrix6& x) {
  const Matrix6 q = StateWeight(weights);
  const Matrix6 linear = model.A.transpose() * x + x * model.A;
  const Matrix6 quadratic = (x * model.b) * (model.b.transpose() * x) / weights.force;
  const double scale = q.norm() + linear.norm() + quadratic.norm();
  const double residual = (linear - quadratic + q).norm();
  return scale > 0 ? residual / scale : residual;
}

LqrDesign DesignLqr(const ModelParameters& parameters, const LqrWeights& weights) {
  LqrDesign d;
  const auto refuse = [&d](DesignRefusal why) {
    d.refusal = why;
    d.gains.setZero();
    return d;
  };
  const bool finiteWeights = std::isfinite(weights.force) && std::all_of(weights.state.begin(), weights.state.end(),
                                                                         [](double v) { return std::isfinite(v); });
  if (!ParametersAreFinite(parameters) || !finiteWeights) return refuse(DesignRefusal::NonFinite);
  if (!ParametersAreValid(parameters)) return refuse(DesignRefusal::InvalidModel);
  if (!(weights.force > 0) || std::any_of(weights.state.begin(), weights.state.end(), [](double v) { return v < 0; })) {
    return refuse(DesignRefusal::InvalidWeight);
  }

  const LinearModel model = Linearise(parameters);
  Matrix12 h;
  h << model.A, -(model.b * model.b.transpose()) / weights.force, -StateWeight(weights), -model.A.transpose();
  const Eigen::EigenSolver<Matrix12> solver(h);
  if (solver.info() != Eigen::Success) return refuse(DesignRefusal::NoStableSolution);

  double largest = 0;
  for (int i = 0; i < 12; ++i) largest = std::max(largest, std::abs(solver.eigenvalues()(i)));
  ComplexMatrix6 v1, v2;
  int stable = 0;
  for (int i = 0; i < 12; ++i) {
    const double re = solver.eigenvalues()(i).real();
    if (std::abs(re) <= kAxisTolerance * std::max(1.0, largest)) return refuse(DesignRefusal::NoStableSolution);
    if (re < 0 && stable < 6) {
      v1.col(stable) = solver.eigenvectors().col(i).head<6>();
      v2.col(stable) = solver.eigenvectors().col(i).tail<6>();
      ++stable;
    }
  }
  if (stable != 6) return refuse(DesignRefusal::NoStableSolution);

  // X V1 = V2, so V1' X' = V2'.
  const Eigen::FullPivLU<ComplexMatrix6> lu(v1.transpose());
  if (!lu.isInvertible()) return refuse(DesignRefusal::NoStableSolution);
  const Matrix6 x = lu.solve(v2.transpose()).transpose().real();
  d.riccati = (x + x.transpose()) / 2;
  d.residual = RiccatiResidual(model, weights, d.riccati);
  d.gains = -(d.riccati * model.b) / weights.force;
  d.closedLoop = ClosedLoopPoles(model, d.gains);
  const bool closedLoopStable =
      std::all_of(d.closedLoop.begin(), d.closedLoop.end(), [](const std::complex<double>& p) { return p.real() < 0; });
  if (!(d.residual <= kRiccatiTolerance) || !closedLoopStable) return refuse(DesignRefusal::NoStableSolution);
  return d;
}

}  // namespace core::lab
