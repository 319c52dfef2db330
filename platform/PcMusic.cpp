// The music macro on the speaker's timeline, and the counted pause.
#include <cmath>

#include "platform/Pc.h"

namespace pc {

void Pc::PlayMusic(std::string_view macro) {
  Touch();
  // The whole macro is read first, so a malformed one sounds nothing.
  for (const MusicEvent& event : music_.Translate(macro)) {
    switch (event.kind) {
      case MusicEvent::Kind::Foreground:
        speaker_.SetMode(MusicMode::Foreground);
        break;
      case MusicEvent::Kind::Background:
        speaker_.SetMode(MusicMode::Background);
        break;
      case MusicEvent::Kind::Note:
      case MusicEvent::Kind::Rest: {
        // A note takes one place in the queue; its silent part (the articulation) is the
        // time before the next one starts.
        const TonePlan plan = speaker_.Schedule(frontend_.NowMs(), event.lengthMs);
        WaitUntil(plan.resumeMs);
        const int freqHz =
            event.kind == MusicEvent::Kind::Rest ? kSilentHz : static_cast<int>(std::lround(event.frequencyHz));
        frontend_.StartTone(plan.startMs, freqHz, event.soundingMs, speaker_.mode() == MusicMode::Background);
        break;
      }
    }
  }
}

void Pc::CountedPause(int steps) {
  Touch();
  if (steps <= 0) return;
  frontend_.WaitUntil(frontend_.NowMs() + steps * kCountStepMs, screen_, keyboard_);
}

}  // namespace pc
