// The sprite files of the program: the podium's flags and figures, the lesson's mouth.
#pragma once

#include <string>

#include "game/Game.h"
#include "platform/Pc.h"
#include "platform/SpriteImage.h"

namespace game {

// Values read from each sprite file; the arrays have one element more, which stays 0.
inline constexpr int kFlagFrameValues = 79;
inline constexpr int kPodiumFigureValues = 424;
inline constexpr int kMouthValues = 373;

// Reads the first count integers of a sprite file into elements 0 to count - 1 of image,
// which becomes count + 1 elements long with the last one 0; anything after them in the file
// is ignored. Opens the file as file 1 and closes it.
void ReadSpriteFile(pc::Pc& pc, const std::string& name, pc::SpriteImage& image, int count);

// "BAN1" to "BAN6" into the flag frames 1 to 6, then "OMPOD1" to "OMPOD3" into the podium
// figures 1 to 3, one file after the other.
void LoadSprites(Game& game);

}  // namespace game
