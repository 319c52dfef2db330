// The sensors and the observer of a run, in the order of the game's own arithmetic.
#include "core/Sensing.h"

#include <cmath>

#include "core/Run.h"

namespace core::lab {
namespace {

constexpr double kPiDouble = 3.14159265358979323846;
// The state's numbers (1 to 6) of the three measurements.
constexpr std::array<std::size_t, 3> kMeasured = {1, 3, 5};

// The deviations as a record keeps them, in single precision: a run and the verification of its
// record draw the same noise.
double AsKept(double v) { return static_cast<float>(v); }

}  // namespace

bool NoiseIsValid(const NoiseSettings& n) {
  const auto ok = [](double v) { return std::isfinite(v) && v >= 0; };
  return ok(n.positionMetres) && ok(n.angle1Degrees) && ok(n.angle2Degrees) && ok(n.disturbanceKgp);
}

Sensors::Sensors(const NoiseSettings& noise)
    : sensors_(noise.seed, 0),
      force_(noise.seed, 1),
      deviations_{AsKept(noise.positionMetres), AsKept(noise.angle1Degrees) * kPiDouble / 180,
                  AsKept(noise.angle2Degrees) * kPiDouble / 180},
      disturbanceN_(AsKept(noise.disturbanceKgp) * kNewtonsPerKilogramForce) {
  measuresNoise_ = deviations_[0] != 0 || deviations_[1] != 0 || deviations_[2] != 0;
}

Reading Sensors::Read(double x1, double x3, double x5) {
  const std::array<double, 3> x = {x1, x3, x5};
  Reading r;
  for (std::size_t i = 0; i < 3; ++i) {
    r.y[i] = static_cast<float>(measuresNoise_ ? x[i] + deviations_[i] * sensors_.Normal() : x[i]);
  }
  if (disturbanceN_ != 0) r.disturbanceN = static_cast<float>(disturbanceN_ * force_.Normal());
  return r;
}

StepMatrix StepMatrixOf(const SimulationRecord& record) {
  // The linearised model's coefficients, by the expressions of Derivatives in double.
  const double g = record.gravity, M = record.cartMass, m1 = record.mass1, m2 = record.mass2, l1 = record.length1,
               l2 = record.length2;
  std::array<std::array<double, 7>, 6> a{};  // f = a [x; u], rows f1..f6, columns x1..x6 and u
  a[0][1] = 1;
  a[1][2] = -(m1 + m2) * g / M;
  a[1][6] = 1 / M;
  a[2][3] = 1;
  a[3][2] = (((m2 / m1 + m1 / M) + m2 / M) + 1) * g / l1;
  a[3][4] = -m2 * g / (m1 * l1);
  a[3][6] = -1 / (M * l1);
  a[4][5] = 1;
  a[5][2] = -(m1 + m2) / (l2 * m1) * g;
  a[5][4] = (m1 + m2) / (l2 * m1) * g;
  const Coefficients& c = kCoefficients;
  const double h = kStepSeconds;
  StepMatrix step;
  for (std::size_t column = 0; column < 7; ++column) {
    std::array<double, 7> x{};  // the state and the force
    x[column] = 1;
    std::array<double, 6> q{};
    for (std::size_t j = 1; j <= 4; ++j) {
      std::array<double, 6> f{};
      for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t k = 0; k < 7; ++k) f[i] = f[i] + a[i][k] * x[k];
      }
      for (std::size_t i = 0; i < 6; ++i) {
        const double r = static_cast<double>(c[j + 4]) * (f[i] - static_cast<double>(c[j + 8]) * q[i]);
        x[i] = x[i] + h * r;
        q[i] = (q[i] - static_cast<double>(c[j + 12]) * f[i]) + 3 * r;
      }
    }
    for (std::size_t i = 0; i < 6; ++i) {
      if (column < 6) {
        step.g[i][column] = static_cast<float>(x[i]);
      } else {
        step.force[i] = static_cast<float>(x[i]);
      }
    }
  }
  return step;
}

namespace {

// The step of the last design asked for on this thread: a map's cells, each a run with an
// observer of one design, make it once.
const StepMatrix& StepOfDesign(const SimulationRecord& design) {
  thread_local std::array<float, 6> parameters{NAN};
  thread_local StepMatrix step;
  const std::array<float, 6> asked = {design.gravity,  design.length1, design.length2,
                                      design.cartMass, design.mass1,   design.mass2};
  if (asked != parameters) {
    step = StepMatrixOf(design);
    parameters = asked;
  }
  return step;
}

}  // namespace

StateObserver::StateObserver(const SimulationRecord& design, const GameObserverGains& gains)
    : step_(StepOfDesign(design)), gains_(gains) {}

const State& StateObserver::Update(const Measured& y, float appliedN) {
  if (!started_) {
    started_ = true;
    x_ = State{};
    for (std::size_t j = 0; j < 3; ++j) x_[kMeasured[j]] = y[j];
    return x_;
  }
  // Column by column, so that the six rows' sums go side by side; each row's own sum is still
  // made in its order.
  std::array<float, 6> p{};
  for (std::size_t i = 0; i < 6; ++i) p[i] = step_.g[i][0] * x_[1];
  for (std::size_t j = 1; j < 6; ++j) {
    for (std::size_t i = 0; i < 6; ++i) p[i] = p[i] + step_.g[i][j] * x_[j + 1];
  }
  for (std::size_t i = 0; i < 6; ++i) x_[i + 1] = p[i] + step_.force[i] * appliedN;
  std::array<float, 3> r{};
  for (std::size_t j = 0; j < 3; ++j) r[j] = y[j] - x_[kMeasured[j]];
  for (std::size_t i = 1; i <= 6; ++i) {
    const std::size_t row = 3 * (i - 1);
    x_[i] = x_[i] + ((gains_[row] * r[0] + gains_[row + 1] * r[1]) + gains_[row + 2] * r[2]);
  }
  return x_;
}

}  // namespace core::lab
