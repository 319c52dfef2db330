// The music-macro interpreter: reads the macro letter by letter and times its notes and rests.
#include "platform/MusicMacro.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/Speaker.h"

namespace pc {
namespace {

// Turns a macro text into a list of timed events; nothing is played here. Translate drives a
// Reader, which holds the place in the text, skips blanks and raises faults with their position,
// and picks a branch by command letter. Settings change local copies, while notes and rests become
// events timed at once from the settings in force at that point, so a later command does not alter
// earlier events. The settings carry over from one call to the next, so macros must be translated
// in playing order.
constexpr int kNotesPerOctave = 12;
constexpr int kHighestOctave = 6;
// Letters and N both end up as an index from 0, so valid indexes are 0 to 83 and this value is the
// first one out of range.
constexpr int kHighestNote = 84;   // N counts notes from 1
constexpr int kConcertANote = 45;  // the A of octave 3, counted from C of octave 0
constexpr double kConcertAHz = 440.0;
constexpr double kMsPerMinute = 60000.0;
constexpr int kQuartersPerWhole = 4;

// Semitones of the letters A to G above the C of their octave.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// The reader of one macro.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return position_ >= text_.size();
  }
  // The next letter, capitalised; 0 at the end.
  char Next() {
    SkipBlanks();
    if (position_ >= text_.size()) return 0;
    // toupper is defined for unsigned char values; a plain char above 127 may be negative.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_++])));
  }
  // Consumes the letter only on a match, so a caller can try one alternative after another. c must
  // be a capital, since the text's letter is capitalised before the comparison.
  bool Take(char c) {
    SkipBlanks();
    if (position_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[position_])) == c) {
      ++position_;
      return true;
    }
    return false;
  }
  // A decimal number, if one follows.
  std::optional<int> Number() {
    SkipBlanks();
    if (position_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[position_]))) return std::nullopt;
    long value = 0;
    while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
      // Digits beyond the cap are consumed but not added, so the value cannot overflow: 1234567
      // reads as 123456, still above every limit used here.
      if (value < 100000) value = value * 10 + (text_[position_] - '0');
      ++position_;
    }
    return static_cast<int>(value);
  }
  // The number that must follow a command, within its limits.
  int NumberIn(int low, int high, const char* what) {
    const std::size_t at = position_;
    const std::optional<int> value = Number();
    if (!value) Fail(std::string("manca il numero dopo ") + what, at);
    if (*value < low || *value > high) {
      Fail(std::string(what) + " fuori dai limiti (" + std::to_string(low) + "-" + std::to_string(high) +
               "): " + std::to_string(*value),
           at);
    }
    return *value;
  }
  // Dots after a note or a rest: each makes it half as long again.
  double Dots() {
    double factor = 1.0;
    while (Take('.')) factor *= 1.5;
    return factor;
  }
  // Leaves by exception, so callers need no return after it. at counts from 0, the message from 1.
  [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
    throw PlatformError("macro musicale \"" + std::string(text_) + "\": " + what + " (carattere " +
                        std::to_string(at + 1) + ")");
  }
  std::size_t position() const { return position_; }

 private:
  void SkipBlanks() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
  }

  // A view, not a copy: the macro's text must outlive the reader.
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

double NoteFrequencyHz(int note) {
  // The cast keeps the division fractional: note 36 gives 440 * 2^(-9/12), about 261.63 Hz, where
  // whole-number division would give 440.
  return kConcertAHz * std::pow(2.0, static_cast<double>(note - kConcertANote) / kNotesPerOctave);
}

std::vector<MusicEvent> MusicMacro::Translate(std::string_view macro) {
  // The settings change on a copy, kept only when the whole macro is good.
  int tempo = tempo_;
  int octave = octave_;
  int noteLength = noteLength_;
  Articulation articulation = articulation_;
  std::vector<MusicEvent> events;
  Reader reader(macro);

  // A note or a rest lasts no longer than the speaker plays one tone (dots can lengthen it
  // without end).
  const auto lengthMs = [&](int length, double dots, std::size_t at) {
    // At tempo 120 a quarter lasts 240000 / (120 * 4) = 500 ms, and one dot makes it 750.
    const double ms = kMsPerMinute * kQuartersPerWhole / (static_cast<double>(tempo) * length) * dots;
    // Written as a negation so that NaN would fail too; a dot factor grown to infinity also ends
    // here.
    if (!(ms <= TicksToMs(kLongestToneTicks))) reader.Fail("durata oltre i limiti (65535 tick)", at);
    return ms;
  };
  const auto addNote = [&](int note, int length, double dots, std::size_t at) {
    MusicEvent event;
    event.kind = MusicEvent::Kind::Note;
    event.frequencyHz = NoteFrequencyHz(note);
    event.lengthMs = lengthMs(length, dots, at);
    // A 500 ms note sounds for 500, 437.5 or 375 ms, but still takes 500 ms of the timeline.
    const double part = articulation == Articulation::Legato   ? 1.0
                        : articulation == Articulation::Normal ? 0.875
                                                               : 0.75;
    event.soundingMs = event.lengthMs * part;
    events.push_back(event);
  };
  const auto addRest = [&](int length, double dots, std::size_t at) {
    MusicEvent event;
    event.kind = MusicEvent::Kind::Rest;
    event.lengthMs = lengthMs(length, dots, at);
    event.soundingMs = event.lengthMs;
    events.push_back(event);
  };

  while (!reader.AtEnd()) {
    // AtEnd has just skipped the blanks, so this is the command letter's own place and the Next
    // below cannot return 0.
    const std::size_t at = reader.position();
    const char command = reader.Next();
    if (command >= 'A' && command <= 'G') {
      // The A of octave 3 is 3 * 12 + 9 = 45. A sharp or flat may cross into the neighbouring
      // octave: B# of octave 3 is 48, the C of octave 4. Only the ends of the range are refused,
      // such as C- in octave 0, which gives -1.
      int note = octave * kNotesPerOctave + kLetterSemitone[command - 'A'];
      if (reader.Take('#') || reader.Take('+')) {
        ++note;
      } else if (reader.Take('-')) {
        --note;
      }
      if (note < 0 || note >= kHighestNote) reader.Fail("nota fuori dall'estensione", at);
      // A length written after the letter holds for this note alone; the L setting stays.
      int length = noteLength;
      const std::size_t lengthAt = reader.position();
      if (const std::optional<int> given = reader.Number()) {
        if (*given < 1 || *given > 64)
          reader.Fail("durata della nota fuori dai limiti (1-64): " + std::to_string(*given), lengthAt);
        length = *given;
      }
      addNote(note, length, reader.Dots(), at);
      continue;
    }
    switch (command) {
      case 'T':
        tempo = reader.NumberIn(32, 255, "il tempo T");
        break;
      case 'O':
        octave = reader.NumberIn(0, kHighestOctave, "l'ottava O");
        break;
      case 'L':
        noteLength = reader.NumberIn(1, 64, "la durata L");
        break;
      case '<':
        // At the edge the step is ignored, whereas an O outside 0-6 is a fault.
        if (octave > 0) --octave;
        break;
      case '>':
        if (octave < kHighestOctave) ++octave;
        break;
      case 'N': {
        // N takes no length of its own: in "N46 8" the 8 is read as the next command and refused.
        const int n = reader.NumberIn(0, kHighestNote, "la nota N");
        const double dots = reader.Dots();
        if (n == 0) {
          addRest(noteLength, dots, at);
        } else {
          // N counts from 1, so N46 is index 45, the 440 Hz A.
          addNote(n - 1, noteLength, dots, at);
        }
        break;
      }
      case 'P': {
        // Read in its own statement because arguments are evaluated in unspecified order, and the
        // dots must be read after the number.
        const int length = reader.NumberIn(1, 64, "la pausa P");
        addRest(length, reader.Dots(), at);
        break;
      }
      case 'M': {
        // At the end of the text this is 0, which falls to the fault below.
        const char mode = reader.Next();
        if (mode == 'L') {
          articulation = Articulation::Legato;
        } else if (mode == 'N') {
          articulation = Articulation::Normal;
        } else if (mode == 'S') {
          articulation = Articulation::Staccato;
        } else if (mode == 'F' || mode == 'B') {
          // The music mode is passed on as an event in its place among the notes, with zero
          // lengths; it is not among the settings kept here.
          MusicEvent event;
          event.kind = mode == 'F' ? MusicEvent::Kind::Foreground : MusicEvent::Kind::Background;
          events.push_back(event);
        } else {
          reader.Fail("dopo M si attende L, N, S, F o B", at);
        }
        break;
      }
      default:
        reader.Fail(std::string("comando sconosciuto '") + command + "'", at);
    }
  }
  // A fault skips these lines by its exception. A new setting needs both a copy at the top and a
  // line here.
  tempo_ = tempo;
  octave_ = octave;
  noteLength_ = noteLength;
  articulation_ = articulation;
  return events;
}

}  // namespace pc
