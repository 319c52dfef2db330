// The start-up of the program, run once from its entry point, and the loop of games it hands
// control to.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/Game.h"

namespace app {

// Runs the start-up and then the game; ends only by ending the program.
[[noreturn]] void MainSequence(game::Game& game);

// The random seed for a time of day "HH:MM:SS": INT(M + S / 10) * (10 * H + M + S).
std::int16_t SeedForTime(std::string_view timeOfDay);
void SeedFromClock(pc::Pc& pc);
void SetInitialModelState(core::SimulationRecord& record);

// The game loop, from the name entry of the first player to the end of the program. The loop
// stands here, rather than in routines calling each other, so that a long evening of games
// never deepens the call stack.
[[noreturn]] void StartNewPlayer(game::Game& game);

}  // namespace app
