// The full equations of motion of the pendulum on its cart, without small-angle
// approximation, and their integration in double precision by the classical Runge-Kutta method.
#pragma once

#include "core/LinearModel.h"

namespace core {

// x' = f(x, u) for the state x1..x6 (cart position and velocity, rod 1 angle and rate, rod 2
// angle and rate; the game's order and signs) and the force u (N) on the cart.
Vector6 NonlinearDerivatives(const ModelParameters& p, const Vector6& x, double u);

// Kinetic plus potential energy (J), the potential counted from the height of the cart's hinge;
// constant along a motion without force.
double Energy(const ModelParameters& p, const Vector6& x);

// Classical fourth-order Runge-Kutta steps: `substeps` steps of seconds / substeps each, the
// force held through all of them.
void Rk4Advance(const ModelParameters& p, Vector6& x, double u, double seconds, int substeps);

// Sub-steps of one 0.05 s check. Measured against 4096 sub-steps over the lesson's run from the
// game's start: 1 sub-step misses by 3.4e-5 rad, 2 by 2.1e-6, 4 by 1.3e-7, 8 by 8.4e-9; free
// falls from 15 degrees lose energy by 1e-9 of its scale with 8 (figures in the tests). Eight
// keep the error far below the game's own single-precision rounding.
inline constexpr int kCheckSubsteps = 8;

inline constexpr double kCheckSeconds = 0.05;

// One check of the game, kCheckSeconds, in kCheckSubsteps steps.
void AdvanceCheck(const ModelParameters& p, Vector6& x, double u);

}  // namespace core
