// The linear-quadratic regulator: state weights (a diagonal Q) and a force weight r give the
// law that minimises the integral of x'Qx + r u^2, from the continuous algebraic Riccati
// equation A'X + XA - X b r^-1 b' X + Q = 0; or, for the loop as the game runs it, the law
// that minimises the sum over the checks of x'Qx + r u^2 with the force held between them, from
// the discrete equation of the sampled model.
#pragma once

#include <array>

#include "core/Design.h"
#include "core/LinearModel.h"
#include "core/Sampled.h"

namespace core::lab {

struct LqrWeights {
  std::array<double, 6> state{};  // diagonal of Q, per square unit of x1..x6
  double force = 1;               // r, per N^2
};

// The weights offered to a student first. The state's by Bryson's rule: one over the square of
// the largest value wished for each variable, the cart within 0.25 m of the centre (the track's
// fall limit is 0.72 m) and 1 m/s, each rod within 5 degrees of the vertical (the game's start)
// and 1 rad/s. The force's by the game's check: the law is designed for a force that follows the
// state at every instant, the game holds it for 0.05 s. Bryson's rule for the force, a limit of
// 10 kgp, gives r = 1/98^2 and a closed-loop pole at -141/s, which a force held 0.05 s cannot
// follow (the game's model falls at the second check); r = 0.02 per N^2 brings the fastest pole
// to 10/s, half the rate of the checks, and the law then balances the game's start on both models.
LqrWeights DefaultLqrWeights();

struct LqrDesign {
  DesignRefusal refusal = DesignRefusal::None;
  Vector6 gains = Vector6::Zero();    // k1..k6 of u = k'x = -r^-1 b'X x; zero when refused
  Matrix6 riccati = Matrix6::Zero();  // X, symmetric
  Poles closedLoop{};                 // eigenvalues of A + b k', 1/s
  double residual = 0;                // RiccatiResidual of X
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// |A'X + XA - X b r^-1 b' X + Q| / (|Q| + |A'X + XA| + |X b r^-1 b' X|), Frobenius norms:
// the residual relative to the size of the terms that cancel.
double RiccatiResidual(const LinearModel& model, const LqrWeights& weights, const Matrix6& x);

// Refuses non-finite input, invalid parameters, a negative state weight or a force weight not
// positive, a model the force cannot stabilise (no gravity) and weights that leave a mode on
// the imaginary axis unseen (no weight on the cart's position: its double pole at the origin
// stays, and the Hamiltonian has eigenvalues there). Any other weights, from 1e-8 to 1e9 and
// beyond, give their law.
LqrDesign DesignLqr(const ModelParameters& parameters, const LqrWeights& weights);

struct DiscreteLqrDesign {
  DesignRefusal refusal = DesignRefusal::None;
  Vector6 gains = Vector6::Zero();    // k1..k6 of u = k'x at each check, held to the next; zero when refused
  Matrix6 riccati = Matrix6::Zero();  // X of the discrete equation, symmetric
  Poles closedLoop{};                 // eigenvalues of Ad + bd k', in z
  double residual = 0;                // DiscreteRiccatiResidual of X
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// |Ad'X Ad - X - Ad'X bd (r + bd'X bd)^-1 bd'X Ad + Q| over the size of its terms.
double DiscreteRiccatiResidual(const SampledModel& model, const LqrWeights& weights, const Matrix6& x);

// On the model sampled every 0.05 s; the same refusals, with the unit circle in place of the
// imaginary axis.
DiscreteLqrDesign DesignDiscreteLqr(const ModelParameters& parameters, const LqrWeights& weights);

}  // namespace core::lab
