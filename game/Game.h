// The program's shared state, reached by every screen of the game, and the machine it runs on.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/Model.h"
#include "core/RunLog.h"
#include "game/RankingTable.h"
#include "platform/Pc.h"
#include "platform/SpriteImage.h"

namespace game {

// The ranking file, in the program's folder.
inline constexpr const char* kRankingFileName = "classgio";

// Whoever keeps a record of every game: given the finished run check by check, the player's
// name (code page 437) and the points. It must not throw: a record that cannot be kept never
// stops the game.
using GameRecordSink = std::function<void(const core::RunLog& log, const std::string& playerName, float points)>;

struct Game {
  explicit Game(pc::Pc& machine) : pc(machine) {}

  pc::Pc& pc;
  core::SimulationRecord record;                 // the model's parameters, the run's settings, its results
  std::string rankingFileName;                   // the ranking file, in the current folder
  RankingTable ranking;                          // entries 1 to 20
  std::array<pc::SpriteImage, 7> flagFrames;     // 1 to 6, 80 elements each
  std::array<pc::SpriteImage, 4> podiumFigures;  // 1 to 3, 425 elements each
  std::string playerName;                        // the current player, code page 437
  GameRecordSink recordSink;                     // empty: no records are kept
};

}  // namespace game
