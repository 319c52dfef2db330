// One run of the pendulum as plain data: its state, and the check made every 0.05 s of
// simulated time that says how the run goes on. The caller owns the loop: between a check and
// the step it may draw, ask for the force, record; the run itself never waits and draws nothing.
#pragma once

#include "core/Model.h"

namespace core {

inline constexpr float kTimeLimitSeconds = 160;

// How a run goes on after a check or a step.
enum class RunEnd {
  None,        // on to the next step
  Stabilised,  // upright and at rest
  Fallen,      // one of the fall tests holds (which: RunState::fall)
  TimeLimit,   // 160 s have passed
};

struct RunState {
  State x{};                       // the model's state
  Vector6 q{};                     // Gill's accumulators, carried from step to step
  float t = 0;                     // simulated time, s
  int hundredthsCount = 0;         // 5 for every check made, the check at t = 0 included
  FallTest fall = FallTest::None;  // the fall test that ended the run
};

// The start of a run: x from the record's initial values, the accumulators and t at 0.
RunState StartRun(const SimulationRecord& record);

// A check: counts its 5 hundredths, then tests for stabilisation and for a fall (the cart's
// distance from the centre counts only when trackLimitApplies, as in a game).
RunEnd Check(const SimulationRecord& record, RunState& run, bool trackLimitApplies);

// After a check that went on: ends the run at the time limit, or advances it one Gill step with
// the force u (N) held through the step.
RunEnd Advance(const SimulationRecord& record, RunState& run, float u);

// A game's points: 9000 less the run's hundredths when it was stabilised, else the hundredths.
inline float GamePoints(bool stabilised, int hundredthsCount) {
  const float t = static_cast<float>(hundredthsCount);
  return stabilised ? 9000 - t : t;
}

inline constexpr double kNewtonsPerKilogramForce = 9.8;

// A force typed in kilograms-force as the model receives it, in newtons: the product with 9.8
// formed in double precision, then rounded to single.
inline float KilogramsForceToNewtons(float kgf) {
  return static_cast<float>(static_cast<double>(kgf) * kNewtonsPerKilogramForce);
}

}  // namespace core
