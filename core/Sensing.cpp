// The sensors and the observer of a run, in the order of the game's own arithmetic.
#include "core/Sensing.h"

#include <cmath>

#include "core/Run.h"

namespace core::lab {
namespace {

constexpr double kPiDouble = 3.14159265358979323846;
// The state's numbers (1 to 6) of the three measurements.
constexpr std::array<std::size_t, 3> kMeasured = {1, 3, 5};

}  // namespace

bool NoiseIsValid(const NoiseSettings& n) {
  const auto ok = [](double v) { return std::isfinite(v) && v >= 0; };
  return ok(n.positionMetres) && ok(n.angle1Degrees) && ok(n.angle2Degrees) && ok(n.disturbanceKgp);
}

Sensors::Sensors(const NoiseSettings& noise)
    : generator_(noise.seed),
      deviations_{noise.positionMetres, noise.angle1Degrees * kPiDouble / 180, noise.angle2Degrees * kPiDouble / 180},
      disturbanceN_(noise.disturbanceKgp * kNewtonsPerKilogramForce) {
  draws_ = deviations_[0] != 0 || deviations_[1] != 0 || deviations_[2] != 0 || disturbanceN_ != 0;
}

Reading Sensors::Read(double x1, double x3, double x5) {
  const std::array<double, 3> x = {x1, x3, x5};
  Reading r;
  if (!draws_) {
    for (std::size_t i = 0; i < 3; ++i) r.y[i] = static_cast<float>(x[i]);
    return r;
  }
  for (std::size_t i = 0; i < 3; ++i) r.y[i] = static_cast<float>(x[i] + deviations_[i] * generator_.Normal());
  r.disturbanceN = static_cast<float>(disturbanceN_ * generator_.Normal());
  return r;
}

StateObserver::StateObserver(const SimulationRecord& design, const GameObserverGains& gains)
    : design_(design), gains_(gains) {}

const State& StateObserver::Update(const Measured& y, float appliedN) {
  if (!started_) {
    started_ = true;
    x_ = State{};
    for (std::size_t j = 0; j < 3; ++j) x_[kMeasured[j]] = y[j];
    return x_;
  }
  float t = 0;  // the estimate's steps keep no time of their own
  GillStep(design_, kCoefficients, x_, q_, t, appliedN);
  std::array<float, 3> r{};
  for (std::size_t j = 0; j < 3; ++j) r[j] = y[j] - x_[kMeasured[j]];
  for (std::size_t i = 1; i <= 6; ++i) {
    const std::size_t row = 3 * (i - 1);
    x_[i] = x_[i] + ((gains_[row] * r[0] + gains_[row + 1] * r[1]) + gains_[row + 2] * r[2]);
  }
  return x_;
}

}  // namespace core::lab
