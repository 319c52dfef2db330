// The record of a laboratory run of a law: its options (the model, the force's limits, the
// track), its sensors, observer and random force, the pendulum and the design it was made for,
// and every check with what the law saw.
#pragma once

#include <optional>
#include <string_view>

#include "core/LabRun.h"
#include "records/Record.h"

namespace records {

// Mode laboratorio, the gains, the conditions, every check. observer describes how the run's
// observer was designed (its gains are taken from the options); it is used only when the
// options observe.
RunRecord RecordOfLabRun(const core::lab::LabRun& run, const core::lab::LabRunOptions& options,
                         std::string_view version, const DateTime& when,
                         const std::optional<ObserverConditions>& observer = std::nullopt);

// The sensing conditions of a run with these options, none when its law saw the state and no
// random force pushed it.
std::optional<SensingConditions> SensingOf(const core::lab::LabRunOptions& options,
                                           const std::optional<ObserverConditions>& observer);

// The design's parameters when the run's pendulum is another.
std::optional<core::SimulationRecord> DesignOf(const core::lab::LabRunOptions& options);

}  // namespace records
