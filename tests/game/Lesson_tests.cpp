// The lesson from its cover to its closing screen: pages, drawings, waits, run and signal.
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "game/Lesson.h"
#include "tests/support/ExpectedLessonPages.h"
#include "tests/support/GameMachine.h"
#include "tests/support/LessonFiles.h"

namespace game {
namespace {

using testing_support::ExpectedLessonPage;
using testing_support::FirstDifference;
using testing_support::GameMachine;
using testing_support::LoggedTone;
using testing_support::MsToTicks;
using testing_support::ScreenSnapshot;

void ExpectPage(const ScreenSnapshot& shot, int page) {
  EXPECT_EQ(shot.screen.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(shot.screen.graphicsBackground(), 4) << "page " << page;
  EXPECT_EQ(shot.screen.palette(), 0) << "page " << page;
  EXPECT_EQ(FirstDifference(shot.screen, ExpectedLessonPage(page)), "") << "page " << page;
}

struct LessonMachine : GameMachine {
  explicit LessonMachine(const std::string& script) : GameMachine(script) {
    testing_support::WriteLessonCoverFiles(folder);
    pc.FunctionKeyLineOff();
    app::SetInitialModelState(game.record);
    game.record.runMode = core::RunMode::Game;
  }
};

TEST(Lesson, ShowsTheCoverSevenPagesTheBalancedPendulumAndTheClosingScreen) {
  LessonMachine m("k\nk\nk\nk\nk\nk\nk\nk\nk\nk\n");
  ShowLesson(m.pc, m.game.record);
  const auto& shots = m.frontend.typed;
  ASSERT_EQ(shots.size(), 10u);  // a wait at the cover, at each page, after the run, at the end

  EXPECT_EQ(shots[0].screen.palette(), 1);
  EXPECT_EQ(shots[0].screen.memory()[1000], testing_support::CoverByte(1000));
  for (int page = 1; page <= 7; ++page) ExpectPage(shots[page], page);

  // The closing run balanced the pendulum under the lesson's gains.
  EXPECT_EQ(m.game.record.stabilisedFlag, 1);
  EXPECT_EQ(m.game.record.feedbackGains, core::kLessonGains);
  EXPECT_EQ(m.game.record.runMode, core::RunMode::Lesson);
  EXPECT_EQ(shots[8].screen.mode(), pc::ScreenMode::Graphics);

  pc::Screen closing;
  closing.SelectGraphics();
  closing.Locate(23, 12);
  closing.PutText("FINE DELLA LEZIONE");
  EXPECT_EQ(FirstDifference(shots[9].screen, closing), "");
  EXPECT_EQ(shots[9].screen.graphicsBackground(), 4);
  EXPECT_EQ(shots[9].screen.palette(), 0);

  // Back on the cleared 40-column text screen.
  EXPECT_EQ(m.pc.screen().mode(), pc::ScreenMode::Text);
  EXPECT_EQ(m.pc.screen().columns(), 40);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(m.TextAt(row, 1, 40), std::string(40, ' ')) << row;
  EXPECT_TRUE(m.ScriptUsedUp());

  // The signal: three falls from 2000 Hz to 100 Hz in steps of 25 Hz, a tenth of a tick each,
  // after the last tone of the run and before the closing screen's wait.
  const std::vector<LoggedTone> tones = m.Tones();
  ASSERT_GE(tones.size(), 231u);
  const std::size_t first = tones.size() - 231;
  EXPECT_NE(tones[first - 1].freqHz, 100);
  for (int i = 0; i < 231; ++i) {
    const LoggedTone& tone = tones[first + i];
    EXPECT_EQ(tone.freqHz, 2000 - 25 * (i % 77)) << "tone " << i;
    EXPECT_NEAR(MsToTicks(tone.durationMs), 0.1, 1e-3);
    EXPECT_FALSE(tone.background);
    EXPECT_GE(tone.startMs, shots[8].atMs);
    EXPECT_LE(tone.startMs, shots[9].atMs);
  }
}

TEST(Lesson, EveryPageButTheNotationWaitsForANewKey) {
  // "xyz" at the summary: x answers it, y passes the notation page, whose wait has no flush
  // before it, and z goes with the flush after it. At the system page a second key is flushed
  // by the wait of the next page.
  LessonMachine m("k\nxyz\nab\nk\nk\nk\nk\nk\nk\n");
  ShowLesson(m.pc, m.game.record);
  const auto& shots = m.frontend.typed;
  ASSERT_EQ(shots.size(), 9u);
  ExpectPage(shots[1], 1);
  ExpectPage(shots[2], 3);
  for (int page = 4; page <= 7; ++page) ExpectPage(shots[page - 1], page);
  EXPECT_TRUE(m.ScriptUsedUp());
}

TEST(Lesson, KeysTypedDuringTheMouthAndTheRunAnswerTheWaitsAfterThem) {
  // A key during the mouth's animation ends the cover's wait; two keys typed during the closing
  // run end the wait after the run and the one on the closing screen: neither wait is flushed.
  LessonMachine m("@50 c\nk\nk\nk\nk\nk\nk\nk\n@+100 rs\n");
  ShowLesson(m.pc, m.game.record);
  const auto& shots = m.frontend.typed;
  ASSERT_EQ(shots.size(), 9u);
  EXPECT_LT(shots[0].atMs, shots[1].atMs);
  ExpectPage(shots[1], 1);
  ExpectPage(shots[7], 7);
  EXPECT_EQ(m.pc.screen().mode(), pc::ScreenMode::Text);
  EXPECT_TRUE(m.ScriptUsedUp());
}

}  // namespace
}  // namespace game
