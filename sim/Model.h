// The double inverted pendulum on a cart, linearised about the upright position, and Gill's
// fourth-order Runge-Kutta step that advances it. Pure single-precision code, bit for bit.
#pragma once

#include <array>

namespace game {

enum class RunMode { Demo, Game, Lesson };

// Six single-precision values numbered 1 to 6; element 0 is unused so the numbers read as written.
using Vector6 = std::array<float, 7>;

struct SimulationRecord {
  float gravity = 0;          // m/s^2
  float length1 = 0;          // rod 1 (lower), m
  float length2 = 0;          // rod 2 (upper), m
  float cartMass = 0;         // kg
  float mass1 = 0;            // sphere 1, kg
  float mass2 = 0;            // sphere 2, kg
  float initialAngle1 = 0;    // rod 1, degrees from the vertical, positive leaning right
  float initialAngle2 = 0;    // rod 2, degrees
  float initialPosition = 0;  // m from the centre of the track, positive right
  float initialVelocity = 0;  // m/s
  float initialRate1 = 0;     // rod 1, rad/s
  float initialRate2 = 0;     // rod 2, rad/s
  RunMode runMode = RunMode::Demo;
  int stabilisedFlag = 0;     // 1 when the last run ended stabilised
  int hundredthsCount = 0;    // checks of the last run times 5, hundredths of a second
  Vector6 feedbackGains{};    // force per unit of state variable 1 to 6
  float simulatedTime = 0;    // s, t at the last check of the last run
};

// The state x[1..6]: cart position and velocity, rod 1 angle and rate, rod 2 angle and rate.
using State = Vector6;

inline constexpr float kPi = 3.1415927f;
inline constexpr float kStepSeconds = 0.05f;
inline constexpr float kTrackLimitMetres = 0.72f;

// The integrator's sixteen coefficients, C[1..16]; element 0 unused.
using Coefficients = std::array<float, 17>;

// Reads the built-in coefficient text item by item, as every run does at its start.
Coefficients ReadCoefficientTable();

State InitialState(const SimulationRecord& record);
// The right-hand side of the linearised equations for force u (N) on the cart.
Vector6 Derivatives(const SimulationRecord& record, const State& x, float u);
// Advances x, Gill's accumulators q and the time t by one step of 0.05 s with force u.
void GillStep(const SimulationRecord& record, const Coefficients& c, State& x, Vector6& q, float& t, float u);
bool IsStabilised(const State& x);
// trackLimitApplies: a cart beyond 0.72 m counts as a fall (Game runs only).
bool HasFallen(const SimulationRecord& record, const State& x, bool trackLimitApplies);

}  // namespace game
