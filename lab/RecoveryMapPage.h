// The map of the start angles from which a law recovers the pendulum.
#pragma once

#include <functional>

#include "core/LabRun.h"
#include "core/LinearModel.h"
#include "platform/Pc.h"

namespace lab {

// Asks for the range and the model, computes and shows the map; a cell picked is run again
// through runCell at the true pace. Returns when the user leaves the page.
void ShowRecoveryMap(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                     const std::function<void(const core::lab::LabRunOptions&)>& runCell);

}  // namespace lab
