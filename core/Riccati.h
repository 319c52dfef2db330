// The algebraic Riccati equations of a regulator with one input and a diagonal state weight:
// the continuous one, A'X + XA - X b r^-1 b'X + Q = 0, and the discrete one of a sampled loop,
// A'XA - X - A'Xb (r + b'Xb)^-1 b'XA + Q = 0. Each is solved over the whole range of weights
// by the ordered Schur form of its balanced Hamiltonian (continuous) or symplectic (discrete)
// matrix, then refined by Newton's method, and refused only where no stabilising solution
// exists, with the reason.
#pragma once

#include <vector>

#include "core/Design.h"
#include "core/LinearModel.h"

namespace core::lab {

struct RiccatiSolution {
  // NotStabilisable, ImaginaryAxisEigenvalue (continuous) or UnitCircleEigenvalue (discrete)
  DesignRefusal refusal = DesignRefusal::None;
  Matrix6 x = Matrix6::Zero();      // the stabilising solution X, symmetric; zero when refused
  Vector6 gains = Vector6::Zero();  // k of the optimal law u = k'x; zero when refused
  double residual = 0;              // the equation's relative residual at X (see the residuals)
  int newtonSteps = 0;              // refinement steps taken after the Schur solution
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// The eigenvalues of the part of the state the input b cannot steer (none when (A, b) is
// reachable), and of the part no weighted variable (q(i) > 0) sees, moving or not. A mode of
// the second kind is one the cost ignores: the optimal law leaves it where it is.
std::vector<std::complex<double>> UnreachableModes(const Matrix6& a, const Vector6& b);
std::vector<std::complex<double>> UnweightedModes(const Matrix6& a, const Vector6& q);

// The residual of X relative to the size of the terms that cancel, Frobenius norms:
// |A'X + XA - X b r^-1 b'X + Q| / (|Q| + |A'X + XA| + |X b r^-1 b'X|) and
// |A'XA - X - A'Xb (r + b'Xb)^-1 b'XA + Q| / (|Q| + |X| + |A'XA| + |A'Xb (r + b'Xb)^-1 b'XA|).
double ContinuousRiccatiResidual(const Matrix6& a, const Vector6& b, const Vector6& q, double r, const Matrix6& x);
double DiscreteRiccatiResidual(const Matrix6& a, const Vector6& b, const Vector6& q, double r, const Matrix6& x);

// For finite A, b, weights q >= 0 and r > 0 (the callers check them). Refuses when (A, b) is
// not stabilisable (a mode the force cannot steer with real part >= 0, or modulus >= 1 for the
// discrete equation), and when the Hamiltonian has eigenvalues on the imaginary axis (or the
// symplectic pencil on the unit circle): a mode on that boundary that the cost ignores, or one
// so near it that the computation cannot tell it from one on it.
RiccatiSolution SolveContinuousRiccati(const Matrix6& a, const Vector6& b, const Vector6& q, double r);
RiccatiSolution SolveDiscreteRiccati(const Matrix6& a, const Vector6& b, const Vector6& q, double r);

}  // namespace core::lab
