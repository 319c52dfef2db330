// The player's name: a field of ten places on row 23, typed letter by letter.
#pragma once

#include <cstdint>
#include <string>

#include "core/Ranking.h"
#include "platform/Pc.h"

namespace game {

using core::IsNameCharacter;

// Writes the prompt with its empty field at row 23 of the text screen showing and reads a name
// of 1 to 10 accepted characters, Backspace taking back the last one, Enter confirming. Keys
// typed ahead are used. Returns exactly what the field shows.
std::string EnterPlayerName(pc::Pc& pc);

}  // namespace game
