// The pendulum model: every operation in single precision, in the order written.
#include "core/Model.h"

#include <cmath>

namespace core {

State InitialState(const SimulationRecord& r) {
  State x{};
  x[1] = r.initialPosition;
  x[2] = r.initialVelocity;
  // The record holds degrees and the state radians: 5 degrees becomes about 0.0873. The rates
  // below are already in rad/s.
  x[3] = r.initialAngle1 * kPi / 180.0f;
  x[4] = r.initialRate1;
  x[5] = r.initialAngle2 * kPi / 180.0f;
  x[6] = r.initialRate2;
  return x;
}

Vector6 Derivatives(const SimulationRecord& r, const State& x, float u) {
  const float g = r.gravity, M = r.cartMass, m1 = r.mass1, m2 = r.mass2, l1 = r.length1, l2 = r.length2;
  Vector6 f{};
  f[1] = x[2];
  f[2] = ((-x[3]) * (m1 + m2) * g) / M + u / M;
  f[3] = x[4];
  f[4] = ((((m2 / m1 + m1 / M) + m2 / M) + 1.0f) * x[3] * g) / l1 - ((x[5] / (m1 * l1)) * m2 * g) - u / (M * l1);
  f[5] = x[6];
  f[6] = (((-x[3]) * (m1 + m2)) / (l2 * m1)) * g + ((m1 + m2) / (l2 * m1)) * x[5] * g;
  return f;
}

void GillStep(const SimulationRecord& record, const Coefficients& c, State& x, Vector6& q, float& t, float u) {
  const float h = kStepSeconds;
  for (int j = 1; j <= 4; ++j) {
    // The four advances are 0, 0.5, 0 and 0.5 of h, so t gains one full step over the loop.
    t = t + c[j] * h;
    // Taken from the whole state before the inner loop changes any x[i], with u held constant
    // through all four stages.
    const Vector6 f = Derivatives(record, x, u);
    for (int i = 1; i <= 6; ++i) {
      // r needs the old q[i], so q is updated last. From q = 0, stage 1 gives r = f/2, moves x by
      // h f/2 and leaves q = f.
      const float r = c[j + 4] * (f[i] - c[j + 8] * q[i]);
      x[i] = x[i] + h * r;
      q[i] = (q[i] - c[j + 12] * f[i]) + 3.0f * r;
    }
  }
}

bool IsStabilised(const State& x) {
  return std::fabs(x[1]) < 0.001f && std::fabs(x[3]) < 0.05f && std::fabs(x[5]) < 0.05f && std::fabs(x[2]) < 0.005f &&
         std::fabs(x[4]) < 0.05f && std::fabs(x[6]) < 0.05f;
}

FallTest WhichFall(const SimulationRecord& r, const State& x, bool trackLimitApplies) {
  // Several tests can hold at once, and the order decides which one is reported.
  if (std::fabs(x[3]) > kPi * 0.5f) return FallTest::Rod1;
  if (trackLimitApplies && std::fabs(x[1]) > kTrackLimitMetres) return FallTest::Track;
  if (std::fabs(x[5]) > kPi) return FallTest::Rod2;
  // Compares heights above the hinge. The negated > makes equality a fall: equal rods with x[3] =
  // 0 and x[5] = kPi give 1 > 1, hence Ground.
  if (!(r.length1 * std::cos(x[3]) > (-r.length2) * std::cos(x[5]))) return FallTest::Ground;
  return FallTest::None;
}

float ControlLaw(const Vector6& gains, const State& x) {
  float u = 0;
  // The order of summation fixes the single-precision rounding. With kLessonGains, x[3] = 0.1
  // alone gives about 35.5 N.
  for (int i = 1; i <= 6; ++i) u = gains[i] * x[i] + u;
  return u;
}

}  // namespace core
