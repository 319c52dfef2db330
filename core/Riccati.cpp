// The Riccati equations by the stable invariant subspace of the balanced Hamiltonian or
// symplectic matrix (ordered complex Schur form), refined by Newton's method: Kleinman's for the
// continuous equation, Hewer's for the discrete one, each step a Lyapunov or Stein equation.
#include "core/Riccati.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/MatrixEquations.h"

namespace core::lab {
namespace {

using Complex = std::complex<double>;

// A vector is taken to lie in a span when what is left of it outside is below this fraction of
// its size.
constexpr double kRankTolerance = 1e-12;
// A mode that the force cannot steer, or that the cost ignores, counts as on the stability
// boundary within this fraction of the size of A: a double eigenvalue on the boundary (the
// cart's, at the origin) comes out of an eigenvalue solver about the root of the precision,
// 1e-8, away from it.
constexpr double kModeTolerance = 1e-8;
// An eigenvalue of the Hamiltonian closer to the imaginary axis than this fraction of the
// largest, or of the symplectic matrix closer to the unit circle than this, is taken to be on it.
constexpr double kBoundaryTolerance = 1e-10;
// Newton's method doubles the digits at every step near the solution; from the roughest start
// (the stiffest weights, 1e8 on the state against 1e-8 on the force, 1e-2 off) it takes five.
constexpr int kMaxNewtonSteps = 50;
// The largest relative residual a solution may keep: a guard against a wrong subspace, which
// leaves 1e-3 or more. A solution Newton's method has converged to lies at the floor that the
// rounding of X leaves: 1e-15 for the default weights, 2.4e-9 for the stiffest (1e8 on every
// state, 1e-8 on the force, gains of 4e9).
constexpr double kResidualTolerance = 1e-6;

// An orthonormal basis of the smallest subspace invariant under m that holds the columns of
// start, in its columns: Krylov's sequence, orthogonalised twice by Gram and Schmidt.
Eigen::MatrixXd InvariantSpan(const Matrix6& m, const Eigen::MatrixXd& start) {
  std::vector<Vector6> basis;
  std::vector<std::pair<Vector6, double>> pending;  // a vector and the size it is judged against
  pending.reserve(static_cast<std::size_t>(start.cols()) + 6);
  for (int j = 0; j < start.cols(); ++j) pending.emplace_back(start.col(j), start.col(j).norm());
  const double mSize = m.norm();
  while (!pending.empty() && basis.size() < 6) {
    auto [v, size] = pending.front();
    pending.erase(pending.begin());
    for (int pass = 0; pass < 2; ++pass) {
      for (const Vector6& u : basis) v -= u.dot(v) * u;
    }
    if (!(v.norm() > kRankTolerance * size)) continue;
    v.normalize();
    basis.push_back(v);
    pending.emplace_back(m * v, mSize);
  }
  Eigen::MatrixXd span(6, static_cast<Eigen::Index>(basis.size()));
  for (std::size_t j = 0; j < basis.size(); ++j) span.col(static_cast<Eigen::Index>(j)) = basis[j];
  return span;
}

// The eigenvalues of A on the orthogonal complement of span, when the complement is invariant
// under A (or the span is under A', which is the same).
std::vector<Complex> ModesOutside(const Matrix6& a, const Eigen::MatrixXd& span) {
  const auto k = span.cols();
  if (k == 6) return {};
  Eigen::MatrixXd complement;
  if (k == 0) {
    complement = Matrix6::Identity();
  } else {
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(span);
    const Eigen::MatrixXd q = qr.householderQ() * Eigen::MatrixXd::Identity(6, 6);
    complement = q.rightCols(6 - k);
  }
  const Eigen::MatrixXd part = complement.transpose() * a * complement;
  const Eigen::EigenSolver<Eigen::MatrixXd> solver(part, /*computeEigenvectors=*/false);
  std::vector<Complex> modes;
  for (Eigen::Index i = 0; i < part.rows(); ++i) modes.push_back(solver.eigenvalues()(i));
  return modes;
}

Matrix6 Diagonal(const Vector6& q) { return q.asDiagonal(); }

// X = U2 U1^-1 from the invariant subspace of the six eigenvalues of M for which `stable` holds,
// brought to the front of its Schur form; none when an eigenvalue lies on the boundary
// (`onBoundary`), when six are not stable or when U1 is singular.
std::optional<Matrix6> StableSolution(const Matrix12& m, bool (*stable)(Complex),
                                      bool (*onBoundary)(Complex, double largest)) {
  const Eigen::ComplexSchur<Matrix12> schur(m);
  if (schur.info() != Eigen::Success) return std::nullopt;
  ComplexMatrix12 t = schur.matrixT();
  ComplexMatrix12 u = schur.matrixU();
  double largest = 0;
  for (int i = 0; i < 12; ++i) largest = std::max(largest, std::abs(t(i, i)));
  int stableCount = 0;
  for (int i = 0; i < 12; ++i) {
    if (onBoundary(t(i, i), largest)) return std::nullopt;
    stableCount += stable(t(i, i)) ? 1 : 0;
  }
  if (stableCount != 6) return std::nullopt;
  OrderSchur(t, u, stable);
  // X U1 = U2, so U1' X' = U2'.
  const Eigen::FullPivLU<ComplexMatrix6> lu(u.topLeftCorner<6, 6>().transpose());
  if (!lu.isInvertible()) return std::nullopt;
  const Matrix6 x = lu.solve(u.bottomLeftCorner<6, 6>().transpose()).transpose().real();
  if (!x.allFinite()) return std::nullopt;
  return Matrix6((x + x.transpose()) / 2);
}

// The problem in the balanced units x = D x~: A~ = D^-1 A D, b~ = D^-1 b, Q~ = D Q D; its
// solution is X~ = D X D. D is made of powers of two, so that nothing is rounded.
struct Balanced {
  Matrix6 a;
  Vector6 b;
  Vector6 q;
  Vector6 d;
};

Balanced Balance(const Matrix6& a, const Vector6& b, const Vector6& q, const Vector6& d) {
  const Vector6 inverse = d.cwiseInverse();
  return {inverse.asDiagonal() * a * d.asDiagonal(), inverse.cwiseProduct(b), q.cwiseProduct(d).cwiseProduct(d), d};
}

Matrix6 Unbalance(const Matrix6& x, const Vector6& d) {
  const Vector6 inverse = d.cwiseInverse();
  return inverse.asDiagonal() * x * inverse.asDiagonal();
}

Matrix6 ContinuousResidualMatrix(const Matrix6& a, const Vector6& b, const Vector6& q, double r, const Matrix6& x) {
  const Vector6 xb = x * b;
  return a.transpose() * x + x * a - xb * xb.transpose() / r + Diagonal(q);
}

double DiscreteDenominator(const Vector6& b, double r, const Matrix6& x) { return r + b.dot(x * b); }

Matrix6 DiscreteResidualMatrix(const Matrix6& a, const Vector6& b, const Vector6& q, double r, const Matrix6& x) {
  const Vector6 axb = a.transpose() * (x * b);
  return a.transpose() * x * a - x - axb * axb.transpose() / DiscreteDenominator(b, r, x) + Diagonal(q);
}

// Newton's method from x: each step solves the equation linearised about the current X, at
// the closed loop F of its law, for the correction. From a stabilising X the iterates decrease
// towards the solution and stay stabilising, but their residual need not fall at every step
// (the first steps from a rough start may raise it): the steps go on until they no longer
// improve the best residual, and the best iterate is kept. Near the solution the error after a
// step is about the square of the correction: one below kConverged of X leaves nothing for the
// next step to mend but rounding.
template <typename Residual, typename Correction>
Matrix6 Refine(Matrix6 x, int& steps, const Residual& relativeResidual, const Correction& correction) {
  constexpr int kPatience = 3;         // steps without a better residual before giving up
  constexpr double kConverged = 1e-8;  // a correction this small, relative to X
  Matrix6 best = x;
  double bestResidual = relativeResidual(x);
  steps = 0;
  int without = 0;
  for (int step = 1; step <= kMaxNewtonSteps && bestResidual > 0 && without < kPatience; ++step) {
    const std::optional<Matrix6> delta = correction(x);
    if (!delta) break;
    x += *delta;
    const double residual = relativeResidual(x);
    if (!std::isfinite(residual)) break;
    if (residual < bestResidual) {
      best = x;
      bestResidual = residual;
      steps = step;
      without = 0;
      if (delta->norm() <= kConverged * x.norm()) break;
    } else {
      ++without;
    }
  }
  return best;
}

bool HasFiniteValues(const Matrix6& a, const Vector6& b, const Vector6& q, double r) {
  return a.allFinite() && b.allFinite() && q.allFinite() && std::isfinite(r);
}

}  // namespace

std::vector<Complex> UnreachableModes(const Matrix6& a, const Vector6& b) {
  return ModesOutside(a, InvariantSpan(a, b));
}

std::vector<Complex> UnweightedModes(const Matrix6& a, const Vector6& q) {
  Eigen::MatrixXd weighted(6, 0);
  for (int i = 0; i < 6; ++i) {
    if (q(i) > 0) {
      weighted.conservativeResize(Eigen::NoChange, weighted.cols() + 1);
      weighted.col(weighted.cols() - 1) = Vector6::Unit(i);
    }
  }
  // What the weighted variables see is spanned by their rows under A'; its complement is
  // invariant under A.
  return ModesOutside(a, InvariantSpan(a.transpose(), weighted));
}

double ContinuousRiccatiResidual(const Matrix6& a, const Vector6& b, const Vector6& q, double r, const Matrix6& x) {
  const Matrix6 linear = a.transpose() * x + x * a;
  const Vector6 xb = x * b;
  const Matrix6 quadratic = xb * xb.transpose() / r;
  const double scale = Diagonal(q).norm() + linear.norm() + quadratic.norm();
  const double residual = (linear - quadratic + Diagonal(q)).norm();
  return scale > 0 ? residual / scale : residual;
}

double DiscreteRiccatiResidual(const Matrix6& a, const Vector6& b, const Vector6& q, double r, const Matrix6& x) {
  const Matrix6 axa = a.transpose() * x * a;
  const Vector6 axb = a.transpose() * (x * b);
  const Matrix6 quadratic = axb * axb.transpose() / DiscreteDenominator(b, r, x);
  const double scale = Diagonal(q).norm() + x.norm() + axa.norm() + quadratic.norm();
  const double residual = (axa - x - quadratic + Diagonal(q)).norm();
  return scale > 0 ? residual / scale : residual;
}

RiccatiSolution SolveContinuousRiccati(const Matrix6& a, const Vector6& b, const Vector6& q, double r) {
  RiccatiSolution s;
  const auto refuse = [&s](DesignRefusal why) {
    s = RiccatiSolution{};
    s.refusal = why;
    return s;
  };
  if (!HasFiniteValues(a, b, q, r)) return refuse(DesignRefusal::NonFinite);
  if (!(r > 0) || (q.array() < 0).any()) return refuse(DesignRefusal::InvalidWeight);
  const double size = std::max(1.0, a.norm());
  for (const Complex& mode : UnreachableModes(a, b)) {
    if (mode.real() >= -kModeTolerance * size) return refuse(DesignRefusal::NotStabilisable);
  }
  for (const Complex& mode : UnweightedModes(a, q)) {
    if (std::abs(mode.real()) <= kModeTolerance * size) return refuse(DesignRefusal::ImaginaryAxisEigenvalue);
  }

  Matrix12 h;
  h << a, -(b * b.transpose()) / r, -Diagonal(q), -a.transpose();
  const Balanced p = Balance(a, b, q, SymplecticBalance(h));
  h << p.a, -(p.b * p.b.transpose()) / r, -Diagonal(p.q), -p.a.transpose();
  const std::optional<Matrix6> start = StableSolution(
      h, [](Complex z) { return z.real() < 0; },
      [](Complex z, double largest) { return std::abs(z.real()) <= kBoundaryTolerance * largest; });
  if (!start) return refuse(DesignRefusal::ImaginaryAxisEigenvalue);

  const Matrix6 g = p.b * p.b.transpose() / r;
  const Matrix6 balanced = Refine(
      *start, s.newtonSteps, [&](const Matrix6& x) { return ContinuousRiccatiResidual(p.a, p.b, p.q, r, x); },
      [&](const Matrix6& x) { return SolveLyapunov(p.a - g * x, -ContinuousResidualMatrix(p.a, p.b, p.q, r, x)); });
  s.x = Unbalance(balanced, p.d);
  s.x = (s.x + s.x.transpose()) / 2;
  s.gains = -(s.x * b) / r;
  s.residual = ContinuousRiccatiResidual(a, b, q, r, s.x);
  const Poles loop = Eigenvalues(a + b * s.gains.transpose());
  const bool stable = std::all_of(loop.begin(), loop.end(), [](const Complex& z) { return z.real() < 0; });
  // A solution that does not stabilise, or does not solve, comes of eigenvalues of the
  // Hamiltonian too near the axis for the computation to place them on either side.
  if (!s.x.allFinite() || !stable || !(s.residual <= kResidualTolerance)) {
    return refuse(DesignRefusal::ImaginaryAxisEigenvalue);
  }
  return s;
}

RiccatiSolution SolveDiscreteRiccati(const Matrix6& a, const Vector6& b, const Vector6& q, double r) {
  RiccatiSolution s;
  const auto refuse = [&s](DesignRefusal why) {
    s = RiccatiSolution{};
    s.refusal = why;
    return s;
  };
  if (!HasFiniteValues(a, b, q, r)) return refuse(DesignRefusal::NonFinite);
  if (!(r > 0) || (q.array() < 0).any()) return refuse(DesignRefusal::InvalidWeight);
  for (const Complex& mode : UnreachableModes(a, b)) {
    if (std::abs(mode) >= 1 - kModeTolerance) return refuse(DesignRefusal::NotStabilisable);
  }
  for (const Complex& mode : UnweightedModes(a, q)) {
    if (std::abs(std::abs(mode) - 1) <= kModeTolerance) return refuse(DesignRefusal::UnitCircleEigenvalue);
  }
  // The symplectic matrix needs A^-1: a sampled model's e^(AT) always has one, but one whose
  // modes grow and decay so fast over a period that the inverse is lost in rounding is beyond
  // what a design can use.
  const Eigen::FullPivLU<Matrix6> aLu(a);
  if (!aLu.isInvertible()) return refuse(DesignRefusal::InvalidModel);

  // Z = [A + G A^-T Q, -G A^-T; -A^-T Q, A^-T] with G = b r^-1 b': its eigenvalues come in
  // pairs z, 1/z, and the six inside the unit circle span the solution.
  const auto symplectic = [r](const Matrix6& am, const Vector6& bm, const Vector6& qm, const Matrix6& aInverse) {
    const Matrix6 ait = aInverse.transpose();
    const Matrix6 g = bm * bm.transpose() / r;
    Matrix12 z;
    z << am + g * ait * Diagonal(qm), -g * ait, -ait * Diagonal(qm), ait;
    return z;
  };
  const Matrix6 aInverse = aLu.inverse();
  const Vector6 d = SymplecticBalance(symplectic(a, b, q, aInverse));
  const Balanced p = Balance(a, b, q, d);
  const Matrix6 balancedInverse = d.cwiseInverse().asDiagonal() * aInverse * d.asDiagonal();
  const std::optional<Matrix6> start = StableSolution(
      symplectic(p.a, p.b, p.q, balancedInverse), [](Complex z) { return std::abs(z) < 1; },
      [](Complex z, double) { return std::abs(std::abs(z) - 1) <= kBoundaryTolerance; });
  if (!start) return refuse(DesignRefusal::UnitCircleEigenvalue);

  const Matrix6 balanced = Refine(
      *start, s.newtonSteps, [&](const Matrix6& x) { return DiscreteRiccatiResidual(p.a, p.b, p.q, r, x); },
      [&](const Matrix6& x) {
        const Vector6 k = -(p.a.transpose() * (x * p.b)) / DiscreteDenominator(p.b, r, x);
        return SolveStein(p.a + p.b * k.transpose(), -DiscreteResidualMatrix(p.a, p.b, p.q, r, x));
      });
  s.x = Unbalance(balanced, p.d);
  s.x = (s.x + s.x.transpose()) / 2;
  s.gains = -(a.transpose() * (s.x * b)) / DiscreteDenominator(b, r, s.x);
  s.residual = DiscreteRiccatiResidual(a, b, q, r, s.x);
  const Poles loop = Eigenvalues(a + b * s.gains.transpose());
  const bool stable = std::all_of(loop.begin(), loop.end(), [](const Complex& z) { return std::abs(z) < 1; });
  if (!s.x.allFinite() || !stable || !(s.residual <= kResidualTolerance)) {
    return refuse(DesignRefusal::UnitCircleEigenvalue);
  }
  return s;
}

}  // namespace core::lab
