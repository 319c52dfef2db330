// Pole placement by Ackermann's formula: six closed-loop eigenvalues give the gains of the law
// u = k'x, so that A + b k' has them as its eigenvalues; or six eigenvalues in z give the law
// whose sampled loop Ad + bd k' (the force held 0.05 s) has them.
#pragma once

#include <array>

#include "core/Design.h"
#include "core/LinearModel.h"
#include "core/Sampled.h"

namespace core::lab {

// Coefficients c0..c5 of the monic polynomial s^6 + c5 s^5 + ... + c1 s + c0.
using Polynomial6 = std::array<double, 6>;

// The monic polynomial whose roots are the six poles, for a set in which every complex pole
// comes with its conjugate (as PlacePoles requires): each pair is multiplied out as one real
// quadratic, from its member of positive imaginary part; for other sets it means nothing.
Polynomial6 PolynomialFromPoles(const Poles& poles);

// [b, Ab, A^2 b, ..., A^5 b].
Matrix6 ReachabilityMatrix(const Matrix6& a, const Vector6& b);
inline Matrix6 ReachabilityMatrix(const LinearModel& model) { return ReachabilityMatrix(model.A, model.b); }

// The polynomial evaluated at a matrix, A^6 + c5 A^5 + ... + c0 I, by Horner's rule.
Matrix6 PolynomialOfMatrix(const Polynomial6& c, const Matrix6& a);

// The eigenvalues found put in the order of the asked poles: found[i] goes beside asked[i], in
// the pairing with the smallest largest distance (and then the smallest sum of distances).
Poles PairWithPoles(const Poles& asked, const Poles& found);

// The largest distance between the asked poles and the eigenvalues found, over the best
// pairing of the two sets.
double PoleMiss(const Poles& asked, const Poles& found);

struct PolePlacement {
  DesignRefusal refusal = DesignRefusal::None;
  Vector6 gains = Vector6::Zero();  // k1..k6, u = k'x in newtons; zero when refused
  // The eigenvalues of the closed loop computed back as a check (A + b k' in s, Ad + bd k' in
  // z), ordered as Eigenvalues orders them; PairWithPoles puts them beside the asked ones. A
  // pole asked m times comes back spread by about the m-th root of the precision times its
  // size, though the polynomial, and so the gains, are placed exactly.
  Poles achieved{};
  double miss = 0;  // PoleMiss(asked, achieved), in the poles' unit (1/s, or none in z)
  // How much the design hangs on the gains' last digits: a relative change e of each gain
  // changes the closed loop's characteristic polynomial, its coefficients scaled to poles of
  // size one (s / |largest pole|, or z as it is), by up to this times e. The roots then move by
  // about that fraction of their size, or its m-th root for a pole asked m times.
  double conditionNumber = 0;
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// A pole is taken as the conjugate of another within this fraction of its size (at least 1/s).
inline constexpr double kPoleTolerance = 1e-9;
// The largest condition number a placement may have. The game's model holds the gains in
// single precision, to 2^-24 of their size: beyond this, that rounding alone may move the
// closed loop's polynomial by 6% and more, and the gains no longer mean the poles asked. The
// lesson's poles have 71, six poles at -2 have 271, -10 to -60 have 3e4, -50 to -100 have 1.3e6,
// six at -0.01 have 2e11.
inline constexpr double kMaxGainCondition = 1e6;

// Refuses non-finite poles or parameters, invalid parameters, poles with real part >= 0,
// complex poles without their conjugate, an unreachable model and a placement whose condition
// number passes kMaxGainCondition (its gains are zero, but the condition number and the
// eigenvalues found stay, so that the page can show them). Repeated poles are placed as any
// others.
PolePlacement PlacePoles(const ModelParameters& parameters, const Poles& poles);

// The same in z, on the model sampled every 0.05 s: poles inside the unit circle (0 included:
// six of them bring any start to rest in six checks), refused outside or on it.
PolePlacement PlaceDiscretePoles(const ModelParameters& parameters, const Poles& zPoles);

}  // namespace core::lab
