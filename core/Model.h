// The double inverted pendulum on a cart, linearised about the upright position, and Gill's
// fourth-order Runge-Kutta step that advances it. Pure single-precision code, bit for bit.
#pragma once

#include <array>

namespace core {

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
  int stabilisedFlag = 0;   // 1 when the last run ended stabilised
  int hundredthsCount = 0;  // checks of the last run times 5, hundredths of a second
  Vector6 feedbackGains{};  // force per unit of state variable 1 to 6
  float simulatedTime = 0;  // s, t at the last check of the last run
};

// The state x[1..6]: cart position and velocity, rod 1 angle and rate, rod 2 angle and rate.
using State = Vector6;

inline constexpr float kPi = 3.1415927f;
inline constexpr float kStepSeconds = 0.05f;
inline constexpr float kTrackLimitMetres = 0.72f;

// The integrator's sixteen coefficients, C[1..16]; element 0 unused.
using Coefficients = std::array<float, 17>;

// The coefficients as the program has them built in: a text read item by item at the start of
// every run. Its decimals are the ones used (0.292893, not the exact 1 - sqrt(1/2)).
inline constexpr const char* kCoefficientText = "0,.5,0,.5,.5,.292893,1.70711,.166667,2,1,1,2,.5,.292893,1.70711,.5";
// The same table as single-precision numbers: C[1..4] the time advance of each stage, C[5..8]
// the weight of its correction, C[9..12] the weight of the accumulator in it, C[13..16] the
// weight of the derivative in the accumulator.
inline constexpr Coefficients kCoefficients = {0, 0, 0.5f, 0, 0.5f, 0.5f,      0.292893f, 1.70711f, 0.166667f,
                                               2, 1, 1,    2, 0.5f, 0.292893f, 1.70711f,  0.5f};

State InitialState(const SimulationRecord& record);
// The right-hand side of the linearised equations for force u (N) on the cart.
Vector6 Derivatives(const SimulationRecord& record, const State& x, float u);
// Advances x, Gill's accumulators q and the time t by one step of 0.05 s with force u.
void GillStep(const SimulationRecord& record, const Coefficients& c, State& x, Vector6& q, float& t, float u);
bool IsStabilised(const State& x);

// The four fall tests, in the order they are made; None when none holds.
enum class FallTest {
  None,
  Rod1,    // rod 1 past the horizontal: sphere 1 below the hinge on the cart
  Track,   // the cart beyond 0.72 m from the centre (Game runs only)
  Rod2,    // rod 2 past straight down
  Ground,  // sphere 2 at or below the height of the hinge on the cart
};
// The first fall test that holds. trackLimitApplies: a cart beyond 0.72 m counts as a fall.
FallTest WhichFall(const SimulationRecord& record, const State& x, bool trackLimitApplies);
inline bool HasFallen(const SimulationRecord& record, const State& x, bool trackLimitApplies) {
  return WhichFall(record, x, trackLimitApplies) != FallTest::None;
}

// The state-feedback law u = k1 x1 + ... + k6 x6 (N), summed from k1 x1 on in single precision.
float ControlLaw(const Vector6& gains, const State& x);

// The gains of the law that the lesson presents and installs.
inline constexpr Vector6 kLessonGains = {0, -86, -102, 355, -72, -994, -263};

}  // namespace core
