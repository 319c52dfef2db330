// The program's shared state, reached by every screen of the game, and the machine it runs on.
#pragma once

#include <array>
#include <string>

#include "platform/Pc.h"
#include "platform/SpriteImage.h"
#include "game/RankingTable.h"
#include "core/Model.h"

namespace game {

// The ranking file, in the program's folder.
inline constexpr const char* kRankingFileName = "classgio";

struct Game {
  explicit Game(pc::Pc& machine) : pc(machine) {}

  pc::Pc& pc;
  core::SimulationRecord record;                    // the model's parameters, the run's settings, its results
  std::string rankingFileName;                // the ranking file, in the current folder
  RankingTable ranking;                       // entries 1 to 20
  std::array<pc::SpriteImage, 7> flagFrames;  // 1 to 6, 80 elements each
  std::array<pc::SpriteImage, 4> podiumFigures;  // 1 to 3, 425 elements each
  std::string playerName;                     // the current player, code page 437
};

}  // namespace game
