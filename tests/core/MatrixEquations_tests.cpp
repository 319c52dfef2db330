// The linear algebra under the designs: the Schur form reordered, the Lyapunov and Stein
// equations, the balancing of a Hamiltonian matrix.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "core/Lqr.h"
#include "core/MatrixEquations.h"
#include "core/PolePlacement.h"

namespace core::lab {
namespace {

using Complex = std::complex<double>;

// [A, -b b'/r; -Q, -A'] of the game's model.
Matrix12 Hamiltonian(const Vector6& q, double r) {
  const LinearModel m = Linearise({});
  Matrix12 h;
  // The comma initialiser fills the blocks left to right, then top to bottom. Both off-diagonal
  // blocks are symmetric (an outer product and a diagonal), and with -A' in the last corner this
  // is what makes the matrix Hamiltonian.
  h << m.A, -(m.b * m.b.transpose()) / r, -Matrix6(q.asDiagonal()), -m.A.transpose();
  return h;
}

// A fixed matrix of numbers between -1 and 1 with no structure, from a linear congruence.
Matrix12 Scrambled() {
  Matrix12 m;
  std::uint32_t state = 12345;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 12; ++j) {
      state = state * 1664525u + 1013904223u;
      // The shift leaves 24 bits, 0 to 2^24 - 1. Dividing by 2^23 gives 0 to just under 2, so an
      // entry lies in [-1, 1).
      m(i, j) = static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1;
    }
  }
  return m;
}

double OffDiagonalSum(const Matrix12& m) { return m.cwiseAbs().sum() - m.diagonal().cwiseAbs().sum(); }

std::vector<Complex> SortedDiagonal(const ComplexMatrix12& t) {
  std::vector<Complex> d;
  for (int i = 0; i < 12; ++i) d.push_back(t(i, i));
  // std::complex has no operator<, so the order is by real part, then by imaginary part.
  std::sort(d.begin(), d.end(),
            [](Complex a, Complex b) { return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag(); });
  return d;
}

TEST(OrderSchur, BringsTheChosenEigenvaluesFirstAndKeepsTheFactorisation) {
  struct Case {
    const char* name;
    Matrix12 m;
    bool (*first)(Complex);
    // A negative count means the number isn't known beforehand; such a case must still choose
    // between 1 and 11.
    int count;  // how many satisfy `first`
  };
  // Eigenvalues of a real Hamiltonian matrix mirror each other across the imaginary axis, so with
  // none on it six of the twelve lie to the left.
  const Case cases[] = {
      {"the default Hamiltonian", Hamiltonian(Vector6::Ones(), 1), [](Complex z) { return z.real() < 0; }, 6},
      {"a Hamiltonian of tiny r", Hamiltonian(Vector6::Ones(), 1e-8), [](Complex z) { return z.real() < 0; }, 6},
      {"a matrix without structure", Scrambled(), [](Complex z) { return std::abs(z) < 1.5; }, -1},
  };
  for (const Case& c : cases) {
    const Eigen::ComplexSchur<ComplexMatrix12> schur(c.m.cast<Complex>());
    ComplexMatrix12 t = schur.matrixT();
    ComplexMatrix12 u = schur.matrixU();
    const std::vector<Complex> before = SortedDiagonal(t);
    OrderSchur(t, u, c.first);
    const double size = c.m.norm();
    // The bound is relative to the matrix: at r = 1e-8 the upper right block is 1e8 times larger
    // than at r = 1, and an absolute bound would mean nothing there.
    EXPECT_LT((u * t * u.adjoint() - c.m.cast<Complex>()).norm(), 1e-14 * size) << c.name;
    EXPECT_LT((u.adjoint() * u - ComplexMatrix12::Identity()).norm(), 1e-14) << c.name;
    EXPECT_EQ(t.triangularView<Eigen::StrictlyLower>().toDenseMatrix(), ComplexMatrix12::Zero()) << c.name;
    // Exact equality: reordering may permute the eigenvalues but must not recompute them with new
    // rounding.
    EXPECT_EQ(SortedDiagonal(t), before) << c.name;
    int chosen = 0;
    while (chosen < 12 && c.first(t(chosen, chosen))) ++chosen;
    for (int i = chosen; i < 12; ++i) EXPECT_FALSE(c.first(t(i, i))) << c.name << ", " << i;
    if (c.count >= 0) {
      EXPECT_EQ(chosen, c.count) << c.name;
    }
    // Were all or none chosen, the order would be right without moving anything and the case would
    // prove nothing.
    EXPECT_GT(chosen, 0) << c.name;
    EXPECT_LT(chosen, 12) << c.name;
  }
}

TEST(SolveLyapunov, SolvesTheEquationOfAStableLoop) {
  const LinearModel m = Linearise({});
  const Matrix6 f = ClosedLoop(m, LessonGains());
  // Symmetric, with -0.5 to -5.5 on the diagonal and 0.5 elsewhere, so the solution is symmetric
  // too.
  const Matrix6 c = -Matrix6(Vector6(1, 2, 3, 4, 5, 6).asDiagonal()) + Matrix6::Constant(0.5);
  const std::optional<Matrix6> x = SolveLyapunov(f, c);
  ASSERT_TRUE(x);
  EXPECT_LT((f.transpose() * *x + *x * f - c).norm(), 1e-13 * (2 * f.norm() * x->norm() + c.norm()));
  EXPECT_EQ(*x, x->transpose());
}

TEST(SolveLyapunov, HasNoAnswerWhenTwoEigenvaluesAddToZero) {
  // 1 and -1: the equation is singular.
  const Matrix6 f = Vector6(1, -1, -2, -3, -4, -5).asDiagonal();
  // For a diagonal F, entry (i, j) of X is multiplied by f_i + f_j. For the first two that is 1 -
  // 1 = 0, which leaves the entry undetermined.
  EXPECT_FALSE(SolveLyapunov(f, Matrix6::Identity()));
}

TEST(SolveStein, SolvesTheEquationOfAStableSampledLoop) {
  const SampledModel s = SampleModel(Linearise({}));
  const Matrix6 f = s.Ad + s.bd * LessonGains().transpose();
  const Matrix6 c = -Matrix6::Identity() - Matrix6::Constant(0.25);
  const std::optional<Matrix6> x = SolveStein(f, c);
  ASSERT_TRUE(x);
  // F enters the first term twice, hence its squared norm in the bound.
  EXPECT_LT((f.transpose() * *x * f - *x - c).norm(), 1e-13 * (f.squaredNorm() * x->norm() + c.norm()));
  EXPECT_EQ(*x, x->transpose());
}

TEST(SolveStein, HasNoAnswerWhenTwoEigenvaluesMultiplyToOne) {
  const Matrix6 f = Vector6(2, 0.5, 0.1, 0.2, 0.3, 0.4).asDiagonal();
  // Here entry (i, j) is multiplied by f_i f_j - 1, and 2 * 0.5 - 1 is exactly 0.
  EXPECT_FALSE(SolveStein(f, Matrix6::Identity()));
}

TEST(SymplecticBalance, UndoesABadChoiceOfUnitsAndKeepsTheStructure) {
  // The default Hamiltonian in units scaled by 2^10, 2^-7, 2^3, 2^-12, 2^5 and 1.
  const Matrix12 good = Hamiltonian(Vector6(16, 1, 1313, 1, 1313, 1), 0.02);
  Vector6 bad;
  bad << std::ldexp(1.0, 10), std::ldexp(1.0, -7), std::ldexp(1.0, 3), std::ldexp(1.0, -12), std::ldexp(1.0, 5), 1;
  const auto similar = [](const Matrix12& m, const Vector6& d) {
    Eigen::Matrix<double, 12, 1> s;
    s << d, d.cwiseInverse();
    // Entry (i, j) is scaled by s_j / s_i. The conversion to Matrix12 evaluates the product while
    // s still exists; a returned expression would refer to a dead local.
    return Matrix12(s.cwiseInverse().asDiagonal() * m * s.asDiagonal());
  };
  const Matrix12 scrambled = similar(good, bad);
  ASSERT_GT(OffDiagonalSum(scrambled), 100 * OffDiagonalSum(good));
  const Vector6 d = SymplecticBalance(scrambled);
  for (int i = 0; i < 6; ++i) {
    int exponent = 0;
    // frexp returns a fraction in [0.5, 1), and exactly 0.5 for a power of two: 8 is 0.5 * 2^4.
    // Scaling by such factors adds no rounding.
    EXPECT_EQ(std::frexp(d(i), &exponent), 0.5) << i;  // a power of two
  }
  const Matrix12 balanced = similar(scrambled, d);
  EXPECT_LT(OffDiagonalSum(balanced), 1.5 * OffDiagonalSum(good));
  // Still Hamiltonian: J M symmetric, J = [0 I; -I 0].
  Matrix12 j = Matrix12::Zero();
  j.topRightCorner<6, 6>() = Matrix6::Identity();
  j.bottomLeftCorner<6, 6>() = -Matrix6::Identity();
  // For M = [A, G; Q, -A'], J M is [Q, -A'; -A, -G], which is symmetric exactly when Q and G are.
  EXPECT_LT((j * balanced - (j * balanced).transpose()).norm(), 1e-12 * balanced.norm());
}

}  // namespace
}  // namespace core::lab
