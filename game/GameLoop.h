// One game and what follows it: the run, points and place, the ranking screens and the save,
// and the questions at the end of a game.
#pragma once

#include <string_view>

#include "core/Model.h"
#include "game/Game.h"

namespace game {

// What the end questions lead to when the program does not end there.
enum class EndChoice { PlayAgain, NewPlayer };

// One game: the run in Game mode, its points and place, the ranking screens and the save.
void PlayGame(Game& game);

// The points of the last run: 9000 - t when it ended stabilised, t otherwise (t in hundredths).
float GamePoints(const core::SimulationRecord& record);

// An answer is yes only when it is exactly "S" or "s".
bool IsYes(std::string_view answer);

// Asks for another game, another player and the lesson; returns the first yes of the first two,
// and otherwise goes on to the reset question and the end of the program.
EndChoice AskEndQuestions(Game& game);

// Asks whether to reset the ranking file, resets it on a yes, and ends the program.
[[noreturn]] void AskRankingReset(Game& game);

// Leaves the 80-column text screen cleared and ends the program.
[[noreturn]] void EndProgram(pc::Pc& pc);

}  // namespace game
