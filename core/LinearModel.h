// The pendulum's model parameters and its linearisation about the upright rest as matrices,
// x' = A x + b u, in double precision; eigenvalues of the open and of a closed loop.
#pragma once

#include <Eigen/Dense>
#include <array>
#include <complex>

#include "core/Model.h"

namespace core::lab {

using Matrix6 = Eigen::Matrix<double, 6, 6>;
// A state, a force column or a row of gains; element 0 is x1 (or k1), element 5 is x6 (k6).
using Vector6 = Eigen::Matrix<double, 6, 1>;
using Poles = std::array<std::complex<double>, 6>;

// The six parameters of the pendulum, as the game's record holds them.
struct ModelParameters {
  double gravity = 9.8;  // m/s^2
  double length1 = 1;    // rod 1 (lower), m
  double length2 = 1;    // rod 2 (upper), m
  double cartMass = 1;   // kg
  double mass1 = 1;      // sphere 1, kg
  double mass2 = 1;      // sphere 2, kg
};

// Masses and lengths finite and positive, gravity finite and not negative.
bool ParametersAreValid(const ModelParameters& p);
// All six finite (a design tells these apart from the merely invalid).
bool ParametersAreFinite(const ModelParameters& p);

ModelParameters ParametersOf(const core::SimulationRecord& record);
// The six parameters written into a record (in single precision); every other field as given.
core::SimulationRecord WithParameters(core::SimulationRecord record, const ModelParameters& p);

// x' = A x + b u with u the force on the cart in newtons.
struct LinearModel {
  Matrix6 A = Matrix6::Zero();
  Vector6 b = Vector6::Zero();
};

// The same expressions as the game's Derivatives, in double.
LinearModel Linearise(const ModelParameters& p);

// A + b k': the closed loop of the law u = k'x = k1 x1 + ... + k6 x6.
Matrix6 ClosedLoop(const LinearModel& model, const Vector6& gains);

// The eigenvalues of a 6 x 6 matrix, ordered by real part and then by imaginary part.
Poles Eigenvalues(const Matrix6& m);
Poles OpenLoopPoles(const LinearModel& model);
Poles ClosedLoopPoles(const LinearModel& model, const Vector6& gains);

// Six values (a state, the gains) as the game holds them, in single precision numbered 1 to 6,
// and back.
core::Vector6 ToGameVector(const Vector6& values);
Vector6 FromGameVector(const core::Vector6& values);
// The gains k1..k6 as the game's record holds them and back.
inline core::Vector6 ToGameGains(const Vector6& gains) { return ToGameVector(gains); }
inline Vector6 FromGameGains(const core::Vector6& gains) { return FromGameVector(gains); }

// The gains of the game's lesson, -86, -102, 355, -72, -994, -263.
Vector6 LessonGains();

}  // namespace core::lab
