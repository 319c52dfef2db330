// The tune played at start-up while the title picture is on the screen.
#pragma once

#include <array>
#include <string_view>

#include "platform/Pc.h"

namespace game {

// Frequencies of the notes, entries 1 to 89: 1 to 7 silent (32767), 8 to 89 an equal-tempered
// scale 36.8 * 2^((i - 6) / 12) Hz. Entries 0 and 90 are never used.
using NoteFrequencyTable = std::array<float, 91>;
NoteFrequencyTable BuildNoteFrequencies();

// Plays a tune table: a number and a text (both skipped), then pairs of note and duration in
// clock ticks up to the pair -1,-1. Note 0 is a rest, note n sounds at entry n + 1. Every pair
// but a rest of one tick is followed by one tick of silence, which keeps repeated notes apart.
// In foreground mode it returns when the last tone has sounded; in background mode at once.
void PlayTuneTable(pc::Pc& pc, std::string_view table);

// Sets the music mode to foreground and plays the built-in tune, 251 ticks (about 13.8 s).
void PlayStartupTune(pc::Pc& pc);

}  // namespace game
