// What a result gets after a game: the podium ceremony for the first three places, the
// ranking table for every place, the framed message for a result out of the ranking.
#pragma once

#include <string_view>

#include "game/Game.h"

namespace game {

// The fanfare of the podium, played in the background while the flags wave (about 7.3 s).
inline constexpr std::string_view kPodiumFanfare =
    "MB T120 O1 MS L10 G L6 G L8 G O2 L4 CC DD L3 G L8 E L6 C P8 L6 E L8 C O1 L4 A O2 F P6 L6 D O1 L8 B O2 L4 C";
inline constexpr std::string_view kPodiumPictureName = "PODIO";

// Place 1 to 3: the podium picture with the three figures, the fanfare, and 52 frames of the
// waving flags; returns with the podium on the screen and the fanfare perhaps still sounding.
void ShowPodium(Game& game, int place);
// The table on the 40-column text screen, bright white on blue: the title, the heading and the
// twenty rows, no place picked out.
void DrawRankingTable(Game& game);
// Place 1 to 20: the table on the 40-column text screen with the place's number in red on
// green; waits for a key (without emptying the keyboard first) and returns with the colours
// 4 on 2.
void ShowRanking(Game& game, int place);
// The run's length in a frame on the 80-column text screen; waits for a key (without emptying
// the keyboard first).
void ShowOutOfRanking(Game& game);

}  // namespace game
