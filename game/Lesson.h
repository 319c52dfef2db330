// The lesson on state feedback: the talking cover, seven pages, the closing run and its end.
#pragma once

#include "core/Model.h"
#include "platform/Pc.h"

namespace game {

// Shows the cover, the seven pages with a key between them, lets the lesson's gains balance
// the pendulum, shows the closing screen with its falling-tone signal, and returns with the
// 40-column text screen cleared, the feedback gains equal to the lesson's and run mode Lesson.
void ShowLesson(pc::Pc& pc, core::SimulationRecord& record);

// The closing signal: three passes of tones from 2000 Hz down to 100 Hz in steps of 25 Hz,
// a tenth of a clock tick each, in the current music mode.
void PlayClosingSignal(pc::Pc& pc);

}  // namespace game
