// The linear-quadratic regulator: state weights (a diagonal Q) and a force weight r give the
// law that minimises the integral of x'Qx + r u^2, from the continuous algebraic Riccati
// equation A'X + XA - X b r^-1 b' X + Q = 0.
#pragma once

#include <array>

#include "core/Design.h"
#include "core/LinearModel.h"

namespace core {

struct LqrWeights {
  std::array<double, 6> state{};  // diagonal of Q, per square unit of x1..x6
  double force = 1;               // r, per N^2
};

// Bryson's rule: each weight is one over the square of the largest value wished for its
// variable, so that each term of x'Qx + r u^2 reaches 1 at that value. The wishes: the cart
// within 0.25 m of the centre (the track's fall limit is 0.72 m) and 1 m/s, each rod within
// 5 degrees of the vertical (the game's start) and 1 rad/s, and a force within 10 kgp (98 N),
// a force a player can type.
LqrWeights DefaultLqrWeights();

struct LqrDesign {
  DesignRefusal refusal = DesignRefusal::None;
  Vector6 gains = Vector6::Zero();  // k1..k6 of u = k'x = -r^-1 b'X x; zero when refused
  Matrix6 riccati = Matrix6::Zero();  // X, symmetric
  Poles closedLoop{};               // eigenvalues of A + b k'
  double residual = 0;              // RiccatiResidual of X
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// |A'X + XA - X b r^-1 b' X + Q| / (|Q| + |A'X + XA| + |X b r^-1 b' X|), Frobenius norms:
// the residual relative to the size of the terms that cancel.
double RiccatiResidual(const LinearModel& model, const LqrWeights& weights, const Matrix6& x);

// The largest relative residual a design may leave.
inline constexpr double kRiccatiTolerance = 1e-9;

// Solved from the stable invariant subspace of the Hamiltonian [A, -b b'/r; -Q, -A']: its six
// eigenvectors [V1; V2] of eigenvalues with negative real part give X = Re(V2 V1^-1), formed
// by a solve. Refuses non-finite input, invalid parameters, a negative state weight or a force
// weight not positive, and weights for which no stabilising solution exists (an eigenvalue of
// the Hamiltonian on the imaginary axis, a singular V1, a residual above kRiccatiTolerance or
// a closed loop that is not stable).
LqrDesign DesignLqr(const ModelParameters& parameters, const LqrWeights& weights);

}  // namespace core
