// The dense linear algebra under the feedback designs: the complex Schur form with chosen
// eigenvalues first, the Lyapunov and Stein equations of a closed loop, and the balancing of a
// Hamiltonian or symplectic matrix by a change of the state's units.
#pragma once

#include <optional>

#include "core/LinearModel.h"

namespace core::lab {

using ComplexMatrix6 = Eigen::Matrix<std::complex<double>, 6, 6>;
using Matrix12 = Eigen::Matrix<double, 12, 12>;
using ComplexMatrix12 = Eigen::Matrix<std::complex<double>, 12, 12>;

// Reorders a complex Schur form M = U T U* (T upper triangular, U unitary) so that the diagonal
// entries for which `first` holds come to the top left, each group in its order, by unitary
// rotations that swap two adjacent diagonal entries; M = U T U* still holds.
void OrderSchur(ComplexMatrix12& t, ComplexMatrix12& u, bool (*first)(std::complex<double>));

// X with F'X + XF = C (the Lyapunov equation of the loop x' = F x), by the Schur form of F;
// none when F has eigenvalues l, m with l + conj(m) = 0, for which X is not unique.
std::optional<Matrix6> SolveLyapunov(const Matrix6& f, const Matrix6& c);

// X with F'XF - X = C (the Stein equation of the sampled loop x+ = F x), by the Schur form of
// F; none when F has eigenvalues l, m with l conj(m) = 1.
std::optional<Matrix6> SolveStein(const Matrix6& f, const Matrix6& c);

// The units d1..d6 (powers of two) of a change of state x = diag(d) x~ that balances a 12 x 12
// Hamiltonian or symplectic matrix M: its similar diag(d, 1/d)^-1 M diag(d, 1/d), which keeps
// the structure, has the least sum of absolute values off the diagonal that such powers give.
// Powers of two change no digit, so the balanced problem is the same problem exactly.
Vector6 SymplecticBalance(const Matrix12& m);

}  // namespace core::lab
