// The loop as the game runs it: the force is computed at each check and held for the 0.05 s to
// the next, so the law sees the model sampled with a zero-order hold, x(n+1) = Ad x(n) + bd u(n).
// Its closed loops (the force applied at once, or one check late), their eigenvalues in z and
// their spectral radius, and the map z = e^(sT) of poles in s.
#pragma once

#include <vector>

#include "core/LinearModel.h"
#include "core/NonlinearModel.h"

namespace core::lab {

// The linear model seen at the checks, the force held between them (made by SampleModel).
struct SampledModel {
  Matrix6 Ad = Matrix6::Zero();  // e^(A T): the state one period on, without force
  Vector6 bd = Vector6::Zero();  // the integral of e^(A s) b over [0, T]: per newton held
  double periodSeconds = 0;      // T, s
};

// Ad and bd together from the exponential of the augmented matrix [A b; 0 0] T. The game's
// linear model, one Gill step per check, follows it to the step's fourth order: over a check
// it parts from it by 3.2e-5 of the game's start, and by 5.8e-6 of bd per newton held.
SampledModel SampleModel(const LinearModel& model, double periodSeconds = kCheckSeconds);

// The eigenvalues of a sampled loop's matrix and how fast its slowest part grows or decays.
struct LoopSpectrum {
  std::vector<std::complex<double>> eigenvalues;  // in z, by real part and then imaginary part
  double spectralRadius = 0;                      // the largest modulus: the factor per check of the slowest part
  bool Stable() const { return spectralRadius < 1; }
};

// Ad + bd k': the law's force computed at a check and held to the next.
LoopSpectrum SampledLoop(const SampledModel& model, const Vector6& gains);

// The force applied at a check is the one computed at the previous check (the first check
// applies none): the state with the held force, [x; u], advances by [Ad bd; k' 0]. Seven
// eigenvalues.
LoopSpectrum DelayedLoop(const SampledModel& model, const Vector6& gains);

// z = e^(s T) for each pole: the sampled loop of a continuous design that the hold did not
// disturb would have these.
Poles MapPolesToZ(const Poles& s, double periodSeconds = kCheckSeconds);

// Everything a page shows of a law: its continuous and sampled loops.
struct LoopReport {
  Poles continuous{};             // eigenvalues of A + b k', 1/s, by real part then imaginary part
  bool continuousStable = false;  // every real part < 0
  LoopSpectrum sampled;           // Ad + bd k'
  LoopSpectrum delayed;           // [Ad bd; k' 0], the force one check late
  // The law balances the linear model in continuous time, but not as the game runs it.
  bool SampledWarning() const { return continuousStable && !sampled.Stable(); }
  bool DelayedWarning() const { return continuousStable && !delayed.Stable(); }
};

// For valid parameters and finite gains (the pages check both).
LoopReport ReportLoop(const ModelParameters& parameters, const Vector6& gains);

}  // namespace core::lab
