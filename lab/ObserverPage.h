// "Osservatore e sensori": the law on an estimate of the state from the sensors a real cart has
// (its position and the rods' angles, with noise), by Luenberger's observer or a steady-state
// Kalman filter; a random force on the cart; the seed that draws them.
#pragma once

#include <string>

#include "core/Observer.h"
#include "lab/Laboratory.h"
#include "platform/Pc.h"
#include "texts/Messages.h"

namespace lab {

// The observer designed from the settings on the laboratory's pendulum.
core::lab::ObserverDesign DesignObserver(const core::lab::ModelParameters& parameters, const ObserverSettings& s);

// The observer's page: the sensors, the noise, the seed, the design; its gains and eigenvalues,
// then the whole loop's beside the law's and the observer's.
void ShowObserverPage(pc::Pc& pc, LabState& state, const LabServices& services);

// How the law sees the pendulum, for the trial's and the outcome's pages: "lo stato",
// "stima, poli in s", "stima, Kalman".
std::string ObserverText(const ObserverSettings& s);

// The observer's kind, as its settings and the outcome page name it: "Kalman", "poli in z",
// "poli in s".
texts::Msg ObserverKindName(bool kalman, bool polesInZ);

}  // namespace lab
