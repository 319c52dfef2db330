// The lesson's cover: a picture whose mouth moves as if speaking.
#pragma once

#include "platform/Pc.h"

namespace game {

// The mouth area of the cover: 41 x 33 pixels from (57, 99) to (97, 131).
inline constexpr int kMouthLeft = 57;
inline constexpr int kMouthTop = 99;
inline constexpr int kMouthRight = 97;
inline constexpr int kMouthBottom = 131;

// Loads "COPLEZ" into the graphics screen (background 0, palette 1), reads the mouth sprite
// "BOCCA", and shows the sprite over the picture's mouth 40 times, each after a random pause of
// 0 to 999 counting steps and for 250 steps; returns with the picture exactly as loaded.
void ShowLessonCover(pc::Pc& pc);

}  // namespace game
