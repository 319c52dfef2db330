// The class's board: the game's own ranking screen, fed with the class's ranking, and its podium
// ceremony for a game that enters the first three, over and over as the class's games come in.
#pragma once

#include <string_view>

#include "game/Game.h"

namespace game {

// The files the page writes before it presses a key: the class's ranking, in the ranking file's
// form, and the place of the game just verified ("0" when the ranking changed otherwise).
inline constexpr std::string_view kBoardRankingName = "classifica";
inline constexpr std::string_view kBoardPlaceName = "posto";

// Loads the podium's sprites, then for ever: reads the class's ranking and the place, shows the
// podium for places 1 to 3, then the table with the place picked out (none for 0), and waits for
// the next key.
[[noreturn]] void RunBoard(Game& game);

}  // namespace game
