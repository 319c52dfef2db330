// The start-up of the program, run once from its entry point.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/Game.h"

namespace game {

// Runs the start-up and then the game; ends only by ending the program.
[[noreturn]] void MainSequence(Game& game);

// The random seed for a time of day "HH:MM:SS": INT(M + S / 10) * (10 * H + M + S).
std::int16_t SeedForTime(std::string_view timeOfDay);
void SeedFromClock(Game& game);
void SetInitialModelState(Game& game);

}  // namespace game
