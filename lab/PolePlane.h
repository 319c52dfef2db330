// The poles on the complex plane: the open loop's and a law's closed loop's.
#pragma once

#include "core/LinearModel.h"
#include "platform/Pc.h"

namespace lab {

// The open-loop poles (x) and the closed-loop poles of gains (o) on the complex plane; a page wait.
void ShowPolePlane(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains);

}  // namespace lab
