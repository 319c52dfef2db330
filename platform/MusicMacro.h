// The music-macro language: a text of notes, rests and settings turned into timed tones.
#pragma once

#include <string_view>
#include <vector>

namespace pc {

// One step of a macro, in the order it sounds.
struct MusicEvent {
  enum class Kind { Foreground, Background, Note, Rest };
  Kind kind = Kind::Rest;
  double frequencyHz = 0;  // a note's pitch
  double lengthMs = 0;     // a note's or a rest's place on the timeline
  double soundingMs = 0;   // the part of a note that sounds (the articulation); a rest: its length
};

// The macro interpreter with the settings that last from one macro to the next: tempo,
// octave, note length and articulation.
//
//   T n    tempo, quarter notes a minute (32-255; 120 at start)
//   O n    octave (0-6; 4 at start); octave 3 begins at middle C, 261.63 Hz
//   < >    one octave down or up (kept within 0-6)
//   L n    note length 1/n of a whole note (1-64; 4 at start)
//   ML MN MS  legato (the whole length sounds), normal (7/8), staccato (3/4)
//   MF MB  foreground or background music mode
//   A-G    a note of the octave, then # or + (sharp) or - (flat), a length n (1-64) and dots
//   N n    note n of the whole range (1 is C of octave 0, 84 the top B; 0 a rest)
//   P n    a rest of 1/n of a whole note (1-64)
// A dot after a note or a rest makes it half as long again, once per dot; a note or a rest
// longer than the speaker's longest tone (65535 clock ticks) is a fault. Blanks are ignored,
// letters may be small.
class MusicMacro {
 public:
  // The events of a macro. A malformed macro is a PlatformError naming the fault and its
  // place; it then changes no setting.
  std::vector<MusicEvent> Translate(std::string_view macro);

  int tempo() const { return tempo_; }
  int octave() const { return octave_; }
  int noteLength() const { return noteLength_; }

 private:
  enum class Articulation { Legato, Normal, Staccato };

  int tempo_ = 120;     // quarter notes a minute
  int octave_ = 4;      // 0-6
  int noteLength_ = 4;  // 1/n of a whole note
  Articulation articulation_ = Articulation::Normal;
};

// The pitch of note n (0 = C of octave 0, 36 = middle C, 45 = the A of 440 Hz).
double NoteFrequencyHz(int note);

}  // namespace pc
