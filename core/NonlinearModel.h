// The full equations of motion of the pendulum on its cart, without small-angle
// approximation, and their integration in double precision by the classical Runge-Kutta method.
// A run takes only the four operations of the arithmetic and sines of its own (core/SineCosine.h,
// up to 65536 rad), so that it is the same, bit for bit, on every machine and in the browser; one
// with the force rounded as typed depends on every last bit, since the rounding turns the least
// difference of a state into another force.
#pragma once

#include <array>

#include "core/LinearModel.h"

namespace core::lab {

// x' = f(x, u) for the state x1..x6 (cart position and velocity, rod 1 angle and rate, rod 2
// angle and rate; the game's order and signs) and the force u (N) on the cart.
Vector6 NonlinearDerivatives(const ModelParameters& p, const Vector6& x, double u);

// Kinetic plus potential energy (J), the potential counted from the height of the cart's hinge;
// constant along a motion without force.
double Energy(const ModelParameters& p, const Vector6& x);

// Classical fourth-order Runge-Kutta steps: `substeps` steps of seconds / substeps each, the
// force held through all of them.
void Rk4Advance(const ModelParameters& p, Vector6& x, double u, double seconds, int substeps);

// Sub-steps of one 0.05 s check. Against 512 sub-steps over the lesson's run from the game's
// start (53 steps to its stabilisation), the largest error in a rod's angle is 2.7e-2 rad with
// 1 sub-step, 1.8e-3 with 2, 1.1e-4 with 4, 6.6e-6 with 8 and 4.1e-7 with 16 (fourth order, a
// factor 16 at every halving); the cart's position is off by 8.1e-6 m with 8. Without force the
// energy, 29.3 J at the game's start, drifts by 2e-7 J with 8 until rod 1 passes the horizontal
// (3.1e-5 J over 2 s of fall and swing). With 8 every error is at least 45 times smaller than
// its stabilisation threshold (the nearest: the cart's velocity, 1.1e-4 against 0.005 m/s),
// and the lesson's map of recovery,
// 64 x 48 cells over +-15 degrees, is the same cell for cell as with 16, 32 or 128 sub-steps
// (with 4, ten cells change).
inline constexpr int kCheckSubsteps = 8;

inline constexpr double kCheckSeconds = 0.05;

// One check of the game, kCheckSeconds, in kCheckSubsteps steps.
void AdvanceCheck(const ModelParameters& p, Vector6& x, double u);

// Runs side by side: the states of kLanes runs of the same parameters, one lane each, so that
// a compiler may compute several lanes at once. Each lane is advanced exactly as Rk4Advance
// advances its state alone, bit for bit. x[i][lane] is element i of the lane's state; a lane
// that is not in use is best left at rest.
inline constexpr int kLanes = 8;
using Lanes = std::array<double, kLanes>;
using LaneStates = std::array<Lanes, 6>;
void Rk4AdvanceLanes(const ModelParameters& p, LaneStates& x, const Lanes& u, double seconds, int substeps);
// The same with a pendulum for each lane, such as the cells of a map over its parameters.
using LaneParameters = std::array<ModelParameters, kLanes>;
void Rk4AdvanceLanes(const LaneParameters& p, LaneStates& x, const Lanes& u, double seconds, int substeps);

}  // namespace core::lab
