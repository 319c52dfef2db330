// The program's shared state, reached by every screen of the game, and the machine it runs on.
#pragma once

#include <string>

#include "platform/Pc.h"
#include "sim/Model.h"

namespace game {

struct Game {
  explicit Game(pc::Pc& machine) : pc(machine) {}

  pc::Pc& pc;
  SimulationRecord record;    // the model's parameters, the run's settings and its results
  Vector6 lessonGains{};      // the feedback gains the lesson installs
  std::string rankingFileName;
};

}  // namespace game
