// Pole placement by Ackermann's formula: six closed-loop eigenvalues give the gains of the law
// u = k'x, so that A + b k' has them as its eigenvalues.
#pragma once

#include <array>

#include "core/Design.h"
#include "core/LinearModel.h"

namespace core::lab {

// Coefficients c0..c5 of the monic polynomial s^6 + c5 s^5 + ... + c1 s + c0.
using Polynomial6 = std::array<double, 6>;

// The monic polynomial whose roots are the six poles, for a set in which every complex pole
// comes with its conjugate (as PlacePoles requires): each pair is multiplied out as one real
// quadratic, from its member of positive imaginary part; for other sets it means nothing.
Polynomial6 PolynomialFromPoles(const Poles& poles);

// [b, Ab, A^2 b, ..., A^5 b].
Matrix6 ReachabilityMatrix(const LinearModel& model);

// The polynomial evaluated at a matrix, A^6 + c5 A^5 + ... + c0 I, by Horner's rule.
Matrix6 PolynomialOfMatrix(const Polynomial6& c, const Matrix6& a);

// The largest distance between the asked poles and the eigenvalues found, over the best
// pairing of the two sets.
double PoleMiss(const Poles& asked, const Poles& found);

struct PolePlacement {
  DesignRefusal refusal = DesignRefusal::None;
  Vector6 gains = Vector6::Zero();  // k1..k6, u = k'x in newtons; zero when refused
  Poles achieved{};                 // eigenvalues of A + b k', computed back as a check
  double miss = 0;                  // PoleMiss(asked, achieved), 1/s
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// A pole is accepted as distinct from another, or as the conjugate of another, within this
// fraction of its size (at least 1/s).
inline constexpr double kPoleTolerance = 1e-9;
// The check eigenvalues may miss the asked poles by this fraction of the largest pole (at least
// 1/s). Clustered poles are sensitive: the lesson's six, 0.1 apart, come back within 1.3e-4 of
// 5.3 although the polynomial of the gains matches to 1e-12; six poles 0.01 apart miss by 0.05,
// and such a placement is worth refusing, for the smallest change of the gains moves them as far.
inline constexpr double kPlacementTolerance = 1e-3;

// Refuses non-finite poles or parameters, invalid parameters, poles with real part >= 0,
// complex poles without their conjugate, repeated poles, an unreachable model and a placement
// whose check misses the asked poles.
PolePlacement PlacePoles(const ModelParameters& parameters, const Poles& poles);

}  // namespace core::lab
