// The run's log: every check with its state and the force after it, the text typed in a game,
// and the end; a run with a log plays, sounds and ends exactly as one without.
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "core/RunLog.h"
#include "game/GameLoop.h"
#include "game/Ranking.h"
#include "game/Run.h"
#include "tests/support/GameMachine.h"

namespace game {
namespace {

using testing_support::GameMachine;

struct Outcome {
  core::SimulationRecord record;
  std::vector<testing_support::LoggedTone> tones;
  std::vector<std::uint8_t> screen;
};

// A run in mode on a fresh machine with the keys, with or without a log.
Outcome RunWith(core::RunMode mode, const std::string& keys, core::RunLog* log) {
  GameMachine m(keys);
  app::SetInitialModelState(m.game.record);
  m.game.record.runMode = mode;
  if (mode == core::RunMode::Lesson) m.game.record.feedbackGains = core::kLessonGains;
  RunSimulation(m.pc, m.game.record, log);
  const auto& memory = m.pc.screen().memory();
  return {m.game.record, m.Tones(), std::vector<std::uint8_t>(memory.begin(), memory.end())};
}

TEST(RunLog, ALessonRunLogsItsFiftyNineChecksAndTheLawsForces) {
  core::RunLog log;
  const Outcome with = RunWith(core::RunMode::Lesson, "", &log);
  ASSERT_EQ(log.checks.size(), 59u);
  EXPECT_EQ(log.end, core::RunEnd::Stabilised);
  EXPECT_EQ(log.hundredthsCount, 295);
  EXPECT_EQ(log.start.runMode, core::RunMode::Lesson);
  EXPECT_EQ(log.start.feedbackGains, core::kLessonGains);
  EXPECT_EQ(log.checks[0].x, core::InitialState(log.start));
  EXPECT_EQ(log.checks[0].t, 0.0f);
  for (std::size_t i = 0; i + 1 < log.checks.size(); ++i) {
    const core::CheckEntry& check = log.checks[i];
    EXPECT_EQ(check.number, static_cast<int>(i) + 1);
    ASSERT_TRUE(check.hasForce) << i;
    EXPECT_EQ(check.forceN, core::ControlLaw(core::kLessonGains, check.x)) << i;
    EXPECT_EQ(check.typedKgp, "");
  }
  EXPECT_FALSE(log.checks.back().hasForce);
  EXPECT_EQ(log.checks.back().t, with.record.simulatedTime);
  // Step by step the logged states are the core's.
  core::RunState run = core::StartRun(log.start);
  for (const core::CheckEntry& check : log.checks) {
    core::Check(log.start, run, false);
    EXPECT_EQ(run.x, check.x) << check.number;
    if (check.hasForce) core::Advance(log.start, run, check.forceN);
  }
}

TEST(RunLog, AGameLogsTheTextsTypedAndTheirForces) {
  core::RunLog log;
  std::string zeros;
  for (int check = 0; check < 40; ++check) zeros += "0{Enter}\n";
  RunWith(core::RunMode::Game, "-5{Enter}\n5-{Enter}\n-{Enter}\n1.2.3{Enter}\n" + zeros, &log);
  // 0 typed from the fifth check on, until the pendulum falls.
  ASSERT_GE(log.checks.size(), 5u);
  EXPECT_EQ(log.checks[0].typedKgp, "-5");
  EXPECT_EQ(log.checks[0].forceN, -49.0f);
  EXPECT_EQ(log.checks[1].typedKgp, "5");  // the minus after a digit is ignored
  EXPECT_EQ(log.checks[1].forceN, 49.0f);
  EXPECT_EQ(log.checks[2].typedKgp, "-");
  EXPECT_EQ(log.checks[2].forceN, 0.0f);
  EXPECT_EQ(log.checks[3].typedKgp, "1.2.3");
  EXPECT_EQ(log.checks[3].forceN, static_cast<float>(1.2f * 9.8));
  EXPECT_EQ(log.end, core::RunEnd::Fallen);
  EXPECT_NE(log.fall, core::FallTest::None);
  EXPECT_EQ(log.hundredthsCount, static_cast<int>(log.checks.size()) * 5);
}

TEST(RunLog, ALogChangesNothingOfTheRun) {
  const std::string keys = "-11.91{Enter}9.0701{Enter}4.4764{Enter}\n0{Enter}0{Enter}0{Enter}0{Enter}\n" +
                           std::string(20, '1') + "{Enter}\n";
  for (const core::RunMode mode : {core::RunMode::Demo, core::RunMode::Game, core::RunMode::Lesson}) {
    core::RunLog log;
    const Outcome with = RunWith(mode, keys, &log);
    const Outcome without = RunWith(mode, keys, nullptr);
    EXPECT_EQ(with.record.hundredthsCount, without.record.hundredthsCount);
    EXPECT_EQ(with.record.stabilisedFlag, without.record.stabilisedFlag);
    EXPECT_EQ(with.record.simulatedTime, without.record.simulatedTime);
    ASSERT_EQ(with.tones.size(), without.tones.size());
    for (std::size_t i = 0; i < with.tones.size(); ++i) {
      EXPECT_EQ(with.tones[i].startMs, without.tones[i].startMs) << i;
      EXPECT_EQ(with.tones[i].freqHz, without.tones[i].freqHz) << i;
    }
    EXPECT_EQ(with.screen, without.screen);
    EXPECT_EQ(log.hundredthsCount, with.record.hundredthsCount);
  }
}

TEST(RunLog, PlayGameHandsTheLogThePlayerAndThePointsToTheSink) {
  // 0 at each of the eleven checks, then a key for the out-of-ranking page.
  std::string keys;
  for (int check = 0; check < 11; ++check) keys += "0{Enter}\n";
  GameMachine m(keys + "x\n");
  app::SetInitialModelState(m.game.record);
  // A full ranking, which the game reads again before it looks for a place.
  for (RankingEntry& entry : m.game.ranking) entry = {"Anna", 9000};
  m.game.rankingFileName = kRankingFileName;
  pc::Files& files = m.pc.files();
  WriteRankingFile(files, kRankingFileName, m.game.ranking);
  m.game.playerName = "Zo\x8A";
  int calls = 0;
  m.game.recordSink = [&calls](const core::RunLog& log, const std::string& name, float points) {
    ++calls;
    EXPECT_EQ(name, "Zo\x8A");
    EXPECT_EQ(points, 60.0f);
    EXPECT_EQ(log.start.runMode, core::RunMode::Game);
    EXPECT_EQ(log.checks.size(), 12u);
    EXPECT_EQ(log.end, core::RunEnd::Fallen);
    EXPECT_EQ(log.fall, core::FallTest::Rod1);
  };
  PlayGame(m.game);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(m.ScriptUsedUp());
}

}  // namespace
}  // namespace game
