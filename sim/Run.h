// One run of the pendulum on the graphics screen: Demo, Game or Lesson as the record's run mode says.
#pragma once

#include "app/Game.h"

namespace game {

// Draws the scene, runs the checks until the pendulum is stabilised, falls or 160 s pass, and
// leaves stabilisedFlag, hundredthsCount and simulatedTime in the record.
void RunSimulation(Game& game);

}  // namespace game
