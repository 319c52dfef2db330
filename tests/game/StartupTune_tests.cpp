// The start-up tune: the frequency table, the notes with their gaps, and the whole tune's length.
#include <cmath>
#include <gtest/gtest.h>
#include <map>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Game.h"
#include "game/StartupTune.h"
#include "tests/support/SoundLog.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::LoggedTone;
using testing_support::MsToTicks;
using testing_support::ParseSoundLog;
using testing_support::TempFolder;

// A machine whose tones go to a sound log in a fresh folder.
struct LoggedMachine {
  LoggedMachine() {
    pc::headless::Options options;
    options.soundLogPath = (folder / "sound.log").string();
    std::string error;
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
  }
  std::vector<LoggedTone> Tones() {
    frontend.Finish(pc.screen());
    return ParseSoundLog(folder.Read("sound.log"));
  }
  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{};
  pc::Pc pc{frontend, pcFiles};
  Game game{pc};
};

TEST(NoteFrequencies, AreSilentBelowEntryEightThenAnEqualTemperedScale) {
  const NoteFrequencyTable table = BuildNoteFrequencies();
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(table[i], 32767.0f) << i;
  EXPECT_EQ(table[0], 0.0f);
  EXPECT_EQ(table[90], 0.0f);
  for (int i = 8; i <= 89; ++i) {
    const double exact = 36.8 * std::pow(2.0, (i - 6) / 12.0);
    EXPECT_NEAR(table[i], exact, exact * 1e-5) << i;
  }
  EXPECT_NEAR(table[8], 41.3, 0.05);
  EXPECT_NEAR(table[89], 4446, 0.5);
  EXPECT_NEAR(table[51], 495.12, 0.01);  // note 50
  EXPECT_NEAR(table[53], 555.75, 0.01);  // note 52: rounds up to 556, not cut to 555
}

TEST(StartupTune, PlaysFiftyNineNotesEachFollowedByAOneTickGapIn251Ticks) {
  LoggedMachine m;
  m.pc.SetMusicMode(pc::MusicMode::Background);
  PlayStartupTune(m.pc);
  const double returnedMs = m.pc.NowMs();
  EXPECT_EQ(m.pc.musicMode(), pc::MusicMode::Foreground);
  const std::vector<LoggedTone> tones = m.Tones();
  ASSERT_EQ(tones.size(), 118u);

  // The whole-hertz frequency of each note of the tune.
  const std::map<int, int> noteHz = {{0, 32767}, {42, 312}, {43, 330}, {45, 371}, {47, 416},
                                     {49, 467},  {50, 495}, {52, 556}, {54, 624}, {55, 661}};
  const int notes[59][2] = {{50, 3}, {50, 3}, {52, 3}, {54, 3}, {50, 3}, {54, 3}, {52, 3}, {45, 3}, {50, 3}, {50, 3},
                            {52, 3}, {54, 3}, {50, 6}, {49, 3}, {0, 3},  {50, 3}, {50, 3}, {52, 3}, {54, 3}, {55, 3},
                            {54, 3}, {52, 3}, {50, 3}, {49, 3}, {45, 3}, {47, 3}, {49, 3}, {50, 6}, {50, 3}, {0, 3},
                            {47, 5}, {49, 1}, {47, 3}, {45, 3}, {47, 3}, {49, 3}, {50, 3}, {0, 3},  {45, 5}, {47, 1},
                            {45, 3}, {43, 3}, {42, 6}, {45, 3}, {0, 3},  {47, 5}, {49, 1}, {47, 3}, {45, 3}, {47, 3},
                            {49, 3}, {50, 3}, {47, 3}, {45, 3}, {50, 3}, {49, 3}, {52, 3}, {50, 6}, {50, 6}};
  double endMs = 0;
  for (int i = 0; i < 59; ++i) {
    const LoggedTone& note = tones[2 * i];
    const LoggedTone& gap = tones[2 * i + 1];
    EXPECT_EQ(note.freqHz, noteHz.at(notes[i][0])) << "note " << i + 1;
    EXPECT_NEAR(MsToTicks(note.durationMs), notes[i][1], 1e-3) << "note " << i + 1;
    EXPECT_EQ(gap.freqHz, 32767) << "gap after note " << i + 1;
    EXPECT_NEAR(MsToTicks(gap.durationMs), 1, 1e-3);
    EXPECT_FALSE(note.background || gap.background);
    // Foreground: each tone starts when the one before it has ended.
    EXPECT_NEAR(note.startMs, endMs, 2e-3) << "note " << i + 1;
    EXPECT_NEAR(gap.startMs, note.startMs + note.durationMs, 2e-3);
    endMs = gap.startMs + gap.durationMs;
  }
  EXPECT_NEAR(MsToTicks(endMs), 251, 1e-3);  // 192 ticks of notes and rests, 59 of gaps
  EXPECT_NEAR(endMs / 1000, 13.79, 0.01);
  // The tune returns when its last gap has sounded, not as that gap starts one tick earlier.
  EXPECT_NEAR(returnedMs, endMs, 2e-3);  // the log keeps three decimals
}

TEST(TuneTable, OnlyARestOfOneTickGoesWithoutTheGap) {
  struct GapCase {
    const char* table;
    std::vector<std::pair<int, double>> tones;  // frequency, ticks
  };
  const GapCase cases[] = {
      {"-2,\"x \",0,3,-1,-1", {{32767, 3}, {32767, 1}}},  // a rest of 3 ticks: 4 ticks of silence
      {"-2,\"x \",0,1,-1,-1", {{32767, 1}}},              // a rest of 1 tick: no gap
      {"-2,\"x \",49,1,-1,-1", {{467, 1}, {32767, 1}}},   // a note of 1 tick keeps its gap
      {"-2,\"x \",0,1,50,2,-1,-1", {{32767, 1}, {495, 2}, {32767, 1}}},
      {"-2,\"x \",-1,-1", {}},
  };
  for (const GapCase& c : cases) {
    LoggedMachine m;
    PlayTuneTable(m.pc, c.table);
    const std::vector<LoggedTone> tones = m.Tones();
    ASSERT_EQ(tones.size(), c.tones.size()) << c.table;
    for (std::size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(tones[i].freqHz, c.tones[i].first) << c.table << " tone " << i;
      EXPECT_NEAR(MsToTicks(tones[i].durationMs), c.tones[i].second, 1e-3) << c.table << " tone " << i;
    }
  }
}

TEST(TuneTable, InForegroundReturnsWhenTheLastToneHasSoundedInBackgroundAtOnce) {
  struct ReturnCase {
    pc::MusicMode mode;
    const char* table;
    double returnTicks;  // when the call returns
  };
  const ReturnCase cases[] = {
      {pc::MusicMode::Foreground, "-2,\"x \",49,1,-1,-1", 2},  // the note and its gap
      {pc::MusicMode::Foreground, "-2,\"x \",0,1,-1,-1", 1},   // a rest of one tick, no gap
      {pc::MusicMode::Foreground, "-2,\"x \",50,3,0,3,-1,-1", 8}, {pc::MusicMode::Foreground, "-2,\"x \",-1,-1", 0},
      {pc::MusicMode::Background, "-2,\"x \",50,3,0,3,-1,-1", 0},  // the queue plays on
  };
  for (const ReturnCase& c : cases) {
    LoggedMachine m;
    m.pc.SetMusicMode(c.mode);
    PlayTuneTable(m.pc, c.table);
    EXPECT_NEAR(MsToTicks(m.pc.NowMs()), c.returnTicks, 1e-3) << c.table;
    const std::vector<LoggedTone> tones = m.Tones();
    if (!tones.empty()) {
      const double endTicks = MsToTicks(tones.back().startMs + tones.back().durationMs);
      EXPECT_NEAR(endTicks, c.mode == pc::MusicMode::Foreground ? c.returnTicks : 8, 1e-3) << c.table;
    }
  }
}

}  // namespace
}  // namespace game
