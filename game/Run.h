// One run of the pendulum on the graphics screen: Demo, Game or Lesson as the record's run mode says.
#pragma once

#include <string>

#include "core/Model.h"
#include "core/RunLog.h"
#include "game/Scene.h"
#include "platform/Pc.h"

namespace game {

// Draws the scene, runs the checks until the pendulum is stabilised, falls or 160 s pass, and
// leaves stabilisedFlag, hundredthsCount and simulatedTime in the record. With a log, also
// writes into it every check, the force after it and the run's end; without, nothing more.
void RunSimulation(pc::Pc& pc, core::SimulationRecord& record, core::RunLog* log = nullptr);

// The time t (s) in the time frame at row 3, from column 34. A time of 100 s or more needs
// eight columns and starts at column 32, so that it ends by column 39 inside the frame.
void ShowTime(pc::Pc& pc, float t);

// Reads the force the player types in the field at row 3, columns 14 to 19 (digits, a point,
// a leading minus, Backspace, Enter), in kilograms-force; returns it in newtons, and the text as
// typed in *typed when given.
float ReadForce(pc::Pc& pc, std::string* typed = nullptr);

// What the run screen shows at a check that goes on: the scene redrawn from the previous state's
// cart and rods, the check's tone (when tone), the time t and the gauges.
void ShowCheck(pc::Pc& pc, Scene& scene, const core::State& previous, const core::State& x, float t, bool tone = true);

// The sound of a fall: two falling sweeps.
void PlayFallSound(pc::Pc& pc);

// Falling sweeps: tones of 0.1 tick from 2000 Hz down to 100 Hz in steps of 25 Hz (77 a sweep),
// in the current music mode. A fall sounds two; the lesson's closing signal three.
void PlayFallingSweeps(pc::Pc& pc, int sweeps);

}  // namespace game
