// The music-macro language: pitches, lengths, articulation, settings that last, malformed macros.
#include <cmath>
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/MusicMacro.h"

namespace pc {
namespace {

using Kind = MusicEvent::Kind;

// Each case gets its own MusicMacro because an octave set by one macro would carry into the next.
// Note numbers count semitones from 1 at O0 C, so O3 C is 3 x 12 + 1 = N37. A sharp or flat may
// cross into the neighbouring octave: O3 C- is the B of octave 2, and O2 B+ is O3 C.
TEST(MusicMacro, OctaveThreeBeginsAtMiddleC) {
  struct PitchCase {
    const char* macro;
    double hz;
  };
  const PitchCase cases[] = {
      {"O3 C", 261.626},  {"O3 A", 440.0},    {"O2 A", 220.0},    {"O1 G", 97.999},   {"O3 C#", 277.183},
      {"O3 C+", 277.183}, {"O3 D-", 277.183}, {"O0 C", 32.703},   {"O6 B", 3951.07},  {"N37", 261.626},
      {"N1", 32.703},     {"N84", 3951.07},   {"O3 C-", 246.942}, {"O2 B+", 261.626}, {"o3 a", 440.0},
  };
  for (const PitchCase& c : cases) {
    MusicMacro music;
    const std::vector<MusicEvent> events = music.Translate(c.macro);
    ASSERT_EQ(events.size(), 1u) << c.macro;
    EXPECT_EQ(events[0].kind, Kind::Note) << c.macro;
    EXPECT_NEAR(events[0].frequencyHz, c.hz, 0.01) << c.macro;
  }
}

// A length is 240000 / (tempo x note length) ms, so T120 L10 gives 240000 / 1200 = 200. Each dot
// multiplies the whole length so far by 1.5: C.. is 500 x 1.5 x 1.5 = 1125, not the 875 of
// ordinary notation. A number after the note overrides L for that note.
TEST(MusicMacro, LengthsFollowTempoNoteLengthAndDots) {
  struct LengthCase {
    const char* macro;
    double lengthMs;
  };
  const LengthCase cases[] = {
      {"C", 500},          {"T120 L8 C", 250}, {"L8 C4", 500},
      {"T60 C", 1000},     {"L4 C.", 750},     {"L4 C..", 1125},
      {"P4", 500},         {"P8.", 375},       {"T255 L64 C", 240000.0 / (255 * 64)},
      {"T32 L1 C", 7500},  {"L2 N37", 1000},   {"L2 N0", 1000},
      {"T120 L10 G", 200},
  };
  for (const LengthCase& c : cases) {
    MusicMacro music;
    const std::vector<MusicEvent> events = music.Translate(c.macro);
    ASSERT_EQ(events.size(), 1u) << c.macro;
    EXPECT_NEAR(events[0].lengthMs, c.lengthMs, 1e-9) << c.macro;
  }
}

// MS sounds 3/4 of a note, ML all of it and MN 7/8. These add no events of their own, so nine
// commands give five events. The rest keeps its full 500 ms although MS is in force.
TEST(MusicMacro, ArticulationSetsTheSoundingPartOfEachNoteButNotOfRests) {
  MusicMacro music;
  const std::vector<MusicEvent> events = music.Translate("C MS C ML C MN C MS P4");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_DOUBLE_EQ(events[0].soundingMs, 500 * 0.875);  // normal at start
  EXPECT_DOUBLE_EQ(events[1].soundingMs, 375);
  EXPECT_DOUBLE_EQ(events[2].soundingMs, 500);
  EXPECT_DOUBLE_EQ(events[3].soundingMs, 437.5);
  EXPECT_EQ(events[4].kind, Kind::Rest);
  EXPECT_DOUBLE_EQ(events[4].soundingMs, 500);
  for (const MusicEvent& event : events) EXPECT_DOUBLE_EQ(event.lengthMs, 500);
}

// Unlike MS, ML and MN, the commands MB and MF come out as events, so whoever plays the list can
// switch mode between the right notes.
TEST(MusicMacro, ModesAreEventsInTheirPlace) {
  MusicMacro music;
  const std::vector<MusicEvent> events = music.Translate("C MB D MF");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::Note);
  EXPECT_EQ(events[1].kind, Kind::Background);
  EXPECT_EQ(events[2].kind, Kind::Note);
  EXPECT_EQ(events[3].kind, Kind::Foreground);
}

// Steps with > and < stop at octaves 6 and 0 without an error, whereas an explicit O7 is rejected
// as malformed.
TEST(MusicMacro, OctaveStepsStayWithinTheRange) {
  MusicMacro music;
  music.Translate("O5 >>>");
  EXPECT_EQ(music.octave(), 6);
  music.Translate("O1 <<<");
  EXPECT_EQ(music.octave(), 0);
  const std::vector<MusicEvent> events = music.Translate("O3 > C < C");
  EXPECT_NEAR(events[0].frequencyHz, 523.251, 0.01);
  EXPECT_NEAR(events[1].frequencyHz, 261.626, 0.01);
}

TEST(MusicMacro, SettingsLastFromOneMacroToTheNext) {
  MusicMacro music;
  EXPECT_EQ(music.tempo(), 120);
  EXPECT_EQ(music.octave(), 4);
  EXPECT_EQ(music.noteLength(), 4);
  // The returned events are dropped here: this call is made for its settings. The A that follows
  // then lasts 240000 / (60 x 8) = 500 ms and sounds for 3/4 of that, 375 ms.
  music.Translate("T60 O2 L8 MS");
  const std::vector<MusicEvent> events = music.Translate("A");
  EXPECT_NEAR(events[0].frequencyHz, 220.0, 0.01);
  EXPECT_DOUBLE_EQ(events[0].lengthMs, 500);
  EXPECT_DOUBLE_EQ(events[0].soundingMs, 375);
}

// The valid prefix sets tempo, octave and length before the fault is reached, so the checks for
// 120, 4 and 4 show that a failed macro leaves none of its settings behind. Several entries lie
// one step outside a range, such as T31 and T256, or a semitone beyond the lowest or highest note.
TEST(MusicMacro, AMalformedMacroIsAnErrorAndChangesNoSetting) {
  const char* bad[] = {"T", "T31", "T256", "O7", "O", "L0", "L65", "P0", "P65", "N85", "C65", "C0", "X", "M", "MZ",
                       "O6 B#", "O0 C-", "C D H", "T120 =", "1",
                       // longer than the speaker's longest tone
                       "T32 C1................", "T32 P1................", "T32 L1 N40................",
                       "T32 L1 N0................"};
  for (const char* macro : bad) {
    MusicMacro music;
    // Stays empty if nothing is thrown, so the search for the message text also fails when a bad
    // macro is accepted.
    std::string message;
    try {
      music.Translate(std::string("T200 O2 L16 ") + macro);
    } catch (const PlatformError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find("macro musicale"), std::string::npos) << macro;
    EXPECT_EQ(music.tempo(), 120) << macro;
    EXPECT_EQ(music.octave(), 4) << macro;
    EXPECT_EQ(music.noteLength(), 4) << macro;
  }
}

TEST(MusicMacro, DotsLengthenANoteUpToTheSpeakersLongestTone) {
  MusicMacro music;
  // A whole note at the slowest tempo, 7.5 s, with fifteen dots is still within 65535 ticks.
  const std::vector<MusicEvent> events = music.Translate("T32 ML C1............... P1...............");
  ASSERT_EQ(events.size(), 2u);
  for (const MusicEvent& event : events) {
    // 7500 x 1.5^15 is about 3,284,204 ms. One more dot would give about 4,926,306 ms, which the
    // malformed list expects to be refused.
    EXPECT_NEAR(event.lengthMs, 7500 * std::pow(1.5, 15), 1e-6);
    EXPECT_DOUBLE_EQ(event.soundingMs, event.lengthMs);
  }
  // A thousand dots would make a note without end.
  EXPECT_THROW(music.Translate("C" + std::string(1000, '.')), PlatformError);
}

TEST(MusicMacro, BlanksAreIgnoredAndAnEmptyMacroPlaysNothing) {
  MusicMacro music;
  EXPECT_TRUE(music.Translate("").empty());
  EXPECT_TRUE(music.Translate("   ").empty());
  EXPECT_EQ(music.Translate(" C C  D\tD ").size(), 4u);
}

}  // namespace
}  // namespace pc
