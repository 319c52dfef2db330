// Reordering of the Schur form by adjacent swaps (as LAPACK's trexc does), the Bartels-Stewart
// solutions of the Lyapunov and Stein equations, and Osborne's balancing restricted to the
// changes of state that keep a Hamiltonian or symplectic matrix what it is.
#include "core/MatrixEquations.h"

#include <Eigen/Eigenvalues>
#include <array>
#include <cmath>
#include <limits>

namespace core::lab {
namespace {

using Complex = std::complex<double>;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Swaps the diagonal entries k and k + 1 of the triangular T: the rotation whose first column is
// the eigenvector of T(k+1, k+1) in the 2 x 2 block brings that eigenvalue to place k.
void SwapAdjacent(ComplexMatrix12& t, ComplexMatrix12& u, int k) {
  const Complex t11 = t(k, k);
  const Complex t22 = t(k + 1, k + 1);
  Eigen::JacobiRotation<Complex> g;
  g.makeGivens(t(k, k + 1), t22 - t11);
  t.applyOnTheLeft(k, k + 1, g.adjoint());
  t.applyOnTheRight(k, k + 1, g);
  u.applyOnTheRight(k, k + 1, g);
  // The entries the rotation leaves as rounding errors are what they are in exact arithmetic.
  t(k, k) = t22;
  t(k + 1, k + 1) = t11;
  t(k + 1, k) = 0;
}

// The smallest denominator the triangular solves accept: below it the equation has no unique
// solution to the precision of its eigenvalues.
double Smallest(const ComplexMatrix6& s) { return 16 * kEpsilon * std::max(1.0, s.norm()); }

}  // namespace

void OrderSchur(ComplexMatrix12& t, ComplexMatrix12& u, bool (*first)(Complex)) {
  int placed = 0;  // entries 0 .. placed-1 already satisfy `first`
  for (int k = 0; k < 12; ++k) {
    if (!first(t(k, k))) continue;
    for (int j = k; j > placed; --j) SwapAdjacent(t, u, j - 1);
    ++placed;
  }
}

std::optional<Matrix6> SolveLyapunov(const Matrix6& f, const Matrix6& c) {
  const Eigen::ComplexSchur<Matrix6> schur(f);
  if (schur.info() != Eigen::Success) return std::nullopt;
  const ComplexMatrix6& s = schur.matrixT();
  const ComplexMatrix6& v = schur.matrixU();
  // F' = V S* V*, so that S* Y + Y S = V* C V with Y = V* X V, solved entry by entry: column
  // by column, each from the top.
  const ComplexMatrix6 r = v.adjoint() * c.cast<Complex>() * v;
  const double smallest = Smallest(s);
  ComplexMatrix6 y = ComplexMatrix6::Zero();
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      Complex sum = r(i, j);
      for (int k = 0; k < i; ++k) sum -= std::conj(s(k, i)) * y(k, j);
      for (int l = 0; l < j; ++l) sum -= y(i, l) * s(l, j);
      const Complex denominator = std::conj(s(i, i)) + s(j, j);
      if (std::abs(denominator) <= smallest) return std::nullopt;
      y(i, j) = sum / denominator;
    }
  }
  const Matrix6 x = (v * y * v.adjoint()).real();
  if (!x.allFinite()) return std::nullopt;
  return Matrix6((x + x.transpose()) / 2);
}

std::optional<Matrix6> SolveStein(const Matrix6& f, const Matrix6& c) {
  const Eigen::ComplexSchur<Matrix6> schur(f);
  if (schur.info() != Eigen::Success) return std::nullopt;
  const ComplexMatrix6& s = schur.matrixT();
  const ComplexMatrix6& v = schur.matrixU();
  // S* Y S - Y = V* C V with Y = V* X V; entry (i, j) of S* Y S holds the entries of Y above
  // and to the left of it, all known when the columns are solved in order, each from the top.
  const ComplexMatrix6 r = v.adjoint() * c.cast<Complex>() * v;
  const double smallest = Smallest(s);
  ComplexMatrix6 y = ComplexMatrix6::Zero();
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      Complex sum = r(i, j);
      for (int k = 0; k <= i; ++k) {
        Complex ys = 0;  // (Y S)(k, j) over the entries known
        for (int l = 0; l <= j; ++l) {
          if (k != i || l != j) ys += y(k, l) * s(l, j);
        }
        sum -= std::conj(s(k, i)) * ys;
      }
      const Complex denominator = std::conj(s(i, i)) * s(j, j) - 1.0;
      if (std::abs(denominator) <= smallest) return std::nullopt;
      y(i, j) = sum / denominator;
    }
  }
  const Matrix6 x = (v * y * v.adjoint()).real();
  if (!x.allFinite()) return std::nullopt;
  return Matrix6((x + x.transpose()) / 2);
}

Vector6 SymplecticBalance(const Matrix12& m) {
  // Exponents e of d = 2^e: entry (j, k) of the balanced matrix is M(j, k) 2^(s(k) - s(j)) with
  // s(i) = e(i) and s(i + 6) = -e(i). Changing e(i) by one moves each entry it touches by a
  // power 2^c, c from -2 to 2; the sum of the absolute values is convex in e(i), so that a
  // step at a time finds its least.
  constexpr int kMaxExponent = 60;  // beyond, a variable is all but uncoupled: leave it there
  constexpr int kMaxSweeps = 64;
  std::array<int, 6> e{};
  const auto s = [&e](int i) { return i < 6 ? e[static_cast<std::size_t>(i)] : -e[static_cast<std::size_t>(i - 6)]; };
  const Matrix12 size = m.cwiseAbs();
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    bool changed = false;
    for (int i = 0; i < 6; ++i) {
      std::array<double, 5> byPower{};  // the sum of the entries that move by 2^c, at c + 2
      for (int j = 0; j < 12; ++j) {
        for (int k = 0; k < 12; ++k) {
          const int c = (k == i) - (k == i + 6) - (j == i) + (j == i + 6);
          if (j == k || c == 0 || size(j, k) == 0) continue;
          const int slot = c + 2;
          byPower[static_cast<std::size_t>(slot)] += std::ldexp(size(j, k), s(k) - s(j));
        }
      }
      const auto sum = [&byPower](int step) {
        double total = 0;
        for (int slot = 0; slot < 5; ++slot)
          total += std::ldexp(byPower[static_cast<std::size_t>(slot)], (slot - 2) * step);
        return total;
      };
      int step = 0;
      for (const int direction : {1, -1}) {
        // A step is taken only for a clear gain, so that the sweeps end.
        while (std::abs(e[static_cast<std::size_t>(i)] + step + direction) <= kMaxExponent &&
               sum(step + direction) < 0.95 * sum(step)) {
          step += direction;
        }
        if (step != 0) break;
      }
      if (step != 0) {
        e[static_cast<std::size_t>(i)] += step;
        changed = true;
      }
    }
    if (!changed) break;
  }
  Vector6 d;
  for (int i = 0; i < 6; ++i) d(i) = std::ldexp(1.0, e[static_cast<std::size_t>(i)]);
  return d;
}

}  // namespace core::lab
