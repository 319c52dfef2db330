// What a law sees of the pendulum when it does not see the whole state: the sensors of the
// cart's position and of the two rods' angles with their noise, a random force on the cart, and
// the observer's estimate from them. Single precision and the game's own step, as the game's
// model, so that a run is the same bit for bit on every machine and is computed again from its
// seed.
#pragma once

#include <array>
#include <cstdint>

#include "core/Model.h"
#include "core/Noise.h"

namespace core::lab {

// The sensors' noise and a random force on the cart.
struct NoiseSettings {
  double positionMetres = 0.001;  // standard deviation of the cart's position measured, m
  double angle1Degrees = 0.1;     // of rod 1's angle measured, degrees
  double angle2Degrees = 0.1;     // of rod 2's angle measured, degrees
  double disturbanceKgp = 0;      // of a random force added to the cart's over each step, kgp
  std::uint64_t seed = 1;         // of the generator that draws them
  bool operator==(const NoiseSettings&) const = default;
};

// Every deviation finite and not negative.
bool NoiseIsValid(const NoiseSettings& noise);

// An observer's gains M as a run holds them, in single precision, row by row: the corrections
// of x1 for the three measurements' differences from their prediction (y1 = x1, y2 = x3,
// y3 = x5), then those of x2, ..., x6.
using GameObserverGains = std::array<float, 18>;

// The three measurements y1, y2, y3 of x1, x3, x5.
using Measured = std::array<float, 3>;

// What the sensors give at a check.
struct Reading {
  Measured y{};            // the state's x1, x3, x5 with the sensors' noise
  float disturbanceN = 0;  // the random force for the step after the check, N
};

// The sensors and the random force, each from its own stream of the seed (0 and 1), so that
// the sensors' noise is the same with or without the force and the force the same with or
// without the sensors' noise. At every check at which the law acts the sensors draw three normal
// numbers, for x1, x3 and x5 in this order, whenever one of their deviations is not 0 (when all
// are, they draw nothing, which gives the same measurements); the force draws one when its
// deviation is not 0.
class Sensors {
 public:
  explicit Sensors(const NoiseSettings& noise);

  // Each yi = the state's value plus deviation times its normal number, in double, then taken
  // to single precision; the force is 9.8 times its kgp times its number, then single. The
  // deviations are taken in single precision first, as a record keeps them.
  Reading Read(double x1, double x3, double x5);

 private:
  NoiseGenerator sensors_;
  NoiseGenerator force_;
  std::array<double, 3> deviations_{};  // m, rad, rad
  double disturbanceN_ = 0;             // standard deviation of the force, N
  bool measuresNoise_ = false;
};

// One step of the game's linear model (Gill's, from accumulators at 0) as the matrix of the
// state and the force, x+ = G x + g u: its stages computed in double on the columns of the
// identity, on the model of these parameters; then held in single precision, as a run holds it.
// The rounding of single precision apart, it is the game's own step (the accumulators it
// carries from step to step change its state by 1e-7 of it).
struct StepMatrix {
  std::array<std::array<float, 6>, 6> g{};  // row i, column j: x(i+1) per unit of x(j+1)
  std::array<float, 6> force{};             // per newton
};
StepMatrix StepMatrixOf(const SimulationRecord& record);

// The observer at work: it holds the model of the design (its parameters), and at each check
// carries the estimate over the last step with that model's step and the force applied, each
// x^-i = (((((G_i1 x^1 + G_i2 x^2) + ...) + G_i6 x^6) + g_i u), and corrects it by the gains times
// the measurements' differences from the prediction, each x^i = x^-i + ((m_i1 r1 + m_i2 r2) +
// m_i3 r3); all in single precision, in this order.
class StateObserver {
 public:
  StateObserver(const SimulationRecord& design, const GameObserverGains& gains);

  // At the first check the observer knows only the measurements: the estimate takes the
  // positions and angles measured and the speeds 0. At the next ones, the prediction with the
  // force applied over the step since the previous check, then the correction.
  const State& Update(const Measured& y, float appliedN);
  const State& Estimate() const { return x_; }

 private:
  StepMatrix step_;
  GameObserverGains gains_;
  State x_{};
  bool started_ = false;
};

}  // namespace core::lab
