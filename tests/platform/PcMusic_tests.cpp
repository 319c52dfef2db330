// The music macro on the speaker, as the sound log shows it, and the counted pause.
#include <gtest/gtest.h>
#include <sstream>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

using testing_support::TempFolder;

struct LoggedTone {
  double startMs;
  int freqHz;
  double durationMs;
  std::string mode;
};

struct Machine {
  Machine() {
    headless::Options options;
    options.soundLogPath = (folder / "sound.log").string();
    std::string error;
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
  }
  std::vector<LoggedTone> Log() {
    frontend.Finish(pc.screen());
    std::istringstream in(folder.Read("sound.log"));
    std::vector<LoggedTone> tones;
    for (LoggedTone t; in >> t.startMs >> t.freqHz >> t.durationMs >> t.mode;) tones.push_back(t);
    return tones;
  }
  TempFolder folder;
  headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{};
  Pc pc{frontend, pcFiles};
};

TEST(PlayMusic, InForegroundEachNoteWaitsForThePreviousOne) {
  Machine m;
  m.pc.PlayMusic("T120 O3 L4 C MS D");
  // The call returns as the last note starts, as a tone does.
  EXPECT_DOUBLE_EQ(m.pc.NowMs(), 500);
  const std::vector<LoggedTone> tones = m.Log();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_DOUBLE_EQ(tones[0].startMs, 0);
  EXPECT_EQ(tones[0].freqHz, 262);
  EXPECT_DOUBLE_EQ(tones[0].durationMs, 437.5);
  EXPECT_EQ(tones[0].mode, "fg");
  EXPECT_DOUBLE_EQ(tones[1].startMs, 500);
  EXPECT_EQ(tones[1].freqHz, 294);
  EXPECT_DOUBLE_EQ(tones[1].durationMs, 375);
}

TEST(PlayMusic, InBackgroundNotesQueueAndTheCallWaitsOnlyForRoom) {
  Machine m;
  m.pc.PlayMusic("MB T120 L4 CDEFG P4 AB");
  EXPECT_EQ(m.pc.NowMs(), 0);
  EXPECT_EQ(m.pc.musicMode(), MusicMode::Background);
  // The mode stays: a later macro queues behind the first.
  m.pc.PlayMusic("C");
  EXPECT_EQ(m.pc.NowMs(), 0);
  // With the first note sounding and 32 waiting, the queue is full: the next note waits
  // until the oldest waiting one, the second, has started.
  m.pc.PlayMusic("CCCCCCCCCCCC CCCCCCCCCCCC");
  EXPECT_EQ(m.pc.NowMs(), 0);
  m.pc.PlayMusic("C");
  EXPECT_DOUBLE_EQ(m.pc.NowMs(), 500);
  // A foreground macro after them waits for the queue to empty.
  m.pc.PlayMusic("MF C");
  EXPECT_DOUBLE_EQ(m.pc.NowMs(), 34 * 500);
  const std::vector<LoggedTone> tones = m.Log();
  ASSERT_EQ(tones.size(), 35u);
  EXPECT_EQ(tones[5].freqHz, kSilentHz);  // the rest holds its place on the timeline
  EXPECT_DOUBLE_EQ(tones[33].startMs, 33 * 500);
  for (int i = 0; i < 34; ++i) EXPECT_EQ(tones[i].mode, "bg") << i;
  EXPECT_EQ(tones[34].mode, "fg");
}

TEST(WaitForSound, InForegroundWaitsForTheLastToneToEndInBackgroundNot) {
  Machine m;
  m.pc.WaitForSound();  // nothing has sounded: no wait
  EXPECT_EQ(m.pc.NowMs(), 0);
  m.pc.Sound(440, 18.2f);  // one second; the call returns as it starts
  m.pc.Sound(kSilentHz, 9.1f);
  EXPECT_NEAR(m.pc.NowMs(), 1000, 1e-3);
  m.pc.WaitForSound();
  EXPECT_NEAR(m.pc.NowMs(), 1500, 1e-3);
  const double silentMs = m.pc.NowMs();
  m.pc.WaitForSound();  // already silent
  EXPECT_EQ(m.pc.NowMs(), silentMs);

  m.pc.PlayMusic("MB T120 L4 CDE");
  m.pc.WaitForSound();  // the queue plays on by itself
  EXPECT_EQ(m.pc.NowMs(), silentMs);
  EXPECT_EQ(m.Log().size(), 5u);
}

TEST(PlayMusic, AMalformedMacroSoundsNothing) {
  Machine m;
  EXPECT_THROW(m.pc.PlayMusic("C D E Q"), PlatformError);
  EXPECT_TRUE(m.Log().empty());
}

TEST(CountedPause, EveryStepLastsTheSameRealTime) {
  Machine m;
  m.pc.CountedPause(400);
  EXPECT_NEAR(m.pc.NowMs(), 140, 1e-9);
  m.pc.CountedPause(0);
  m.pc.CountedPause(-5);
  EXPECT_NEAR(m.pc.NowMs(), 140, 1e-9);
  m.pc.CountedPause(250);
  EXPECT_NEAR(m.pc.NowMs(), 140 + 87.5, 1e-9);
  // The podium's flags: 52 pauses of 400 steps about as long as its 7.3 s fanfare.
  EXPECT_NEAR(52 * 400 * Pc::kCountStepMs, 7283, 10);
}

}  // namespace
}  // namespace pc
