// Why a feedback design is refused: a reason the laboratory can show, with its Italian text.
#pragma once

#include <string_view>

namespace core::lab {

enum class DesignRefusal {
  None,
  NonFinite,                // a pole, a weight or a parameter that is not a finite number
  InvalidModel,             // a mass or a length not positive, or gravity negative
  RightHalfPlane,           // a pole in s with real part >= 0
  OutsideUnitCircle,        // a pole in z of modulus >= 1
  MissingConjugate,         // a complex pole without its conjugate among the six
  IllConditioned,           // the gains' condition number too large: held as the game holds them, they lose the poles
  NotReachable,             // the model cannot be steered from the force on the cart
  InvalidWeight,            // a state weight negative or the force weight not positive
  NotStabilisable,          // a mode the force cannot steer is not stable
  ImaginaryAxisEigenvalue,  // the Hamiltonian of the weights has eigenvalues on the imaginary axis
  UnitCircleEigenvalue,     // the symplectic pencil of the sampled weights has eigenvalues on |z| = 1
  NotObservable,            // the measurements do not tell the whole state (an observer's design)
  NoMeasurementNoise,       // a Kalman filter for a sensor without noise: its variance must be positive
  NoProcessNoise,           // a Kalman filter without process noise: the cart's modes never move
};

// Short, in the game's Italian, for a line of the laboratory's page; empty for None.
std::string_view RefusalText(DesignRefusal refusal);

}  // namespace core::lab
