// The loop of games: name entry, the run, points and place, the save, and the end questions.
#pragma once

#include <string_view>

#include "app/Game.h"
#include "sim/Model.h"

namespace game {

// What the end questions lead to when the program does not end there.
enum class EndChoice { PlayAgain, NewPlayer };

// The game loop, from the name entry of the first player to the end of the program. The loop
// stands here, rather than in routines calling each other, so that a long evening of games
// never deepens the call stack.
[[noreturn]] void StartNewPlayer(Game& game);

// One game: the run in Game mode, its points and place, the ranking screens and the save.
void PlayGame(Game& game);

// The points of the last run: 9000 - t when it ended stabilised, t otherwise (t in hundredths).
float GamePoints(const SimulationRecord& record);

// An answer is yes only when it is exactly "S" or "s".
bool IsYes(std::string_view answer);

// Asks for another game, another player and the lesson; returns the first yes of the first two,
// and otherwise goes on to the reset question and the end of the program.
EndChoice AskEndQuestions(Game& game);

// Asks whether to reset the ranking file, resets it on a yes, and ends the program.
[[noreturn]] void AskRankingReset(Game& game);

// Leaves the 80-column text screen cleared and ends the program.
[[noreturn]] void EndProgram(Game& game);

}  // namespace game
