// Whole runs through the headless frontend with keys as a player types them: outcomes of the
// three modes, tones, the time shown at each check, the force entry and the ends of a run.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainSequence.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Run.h"
#include "game/Scene.h"
#include "platform/Errors.h"
#include "platform/Screen.h"
#include "tests/support/GraphicsText.h"

namespace game {
namespace {

using testing_support::GraphicsTextAt;

struct Tone {
  int freqHz;
  double durationMs;
};

// The headless frontend, keeping every tone and, when asked, the screen it watches as it is
// when a tone of the check (300 Hz) or of the force prompt (800 Hz) starts.
class RecordingFrontend : public pc::headless::HeadlessFrontend {
 public:
  // The machine's screen, once the machine is built around this frontend.
  void Watch(const pc::Screen& screen) { watched_ = &screen; }
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override {
    tones.push_back({freqHz, durationMs});
    if (keepScreens && (freqHz == 300 || freqHz == 800)) {
      if (watched_ == nullptr) throw std::logic_error("the recording frontend watches no screen");
      (freqHz == 300 ? checkScreens : beepScreens).push_back(*watched_);
    }
    HeadlessFrontend::StartTone(startMs, freqHz, durationMs, background);
  }
  // The frequencies of the first tones.
  std::vector<int> Frequencies(std::size_t count) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < count && i < tones.size(); ++i) out.push_back(tones[i].freqHz);
    return out;
  }
  int Count(int freqHz) const {
    int n = 0;
    for (const Tone& tone : tones) n += tone.freqHz == freqHz;
    return n;
  }

  bool keepScreens = true;
  std::vector<Tone> tones;
  std::vector<pc::Screen> checkScreens;  // at the tone of checks 1, 2, ...
  std::vector<pc::Screen> beepScreens;   // at every beep: the scene's, then each force prompt's

 private:
  const pc::Screen* watched_ = nullptr;
};

// One machine with the start values of the program and a key script.
struct Machine {
  explicit Machine(const std::string& script = "") {
    std::string error;
    pc::headless::Options options;
    options.script = pc::headless::ParseKeyScript(script, &error).value();
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    frontend.Watch(pc.screen());
    app::SetInitialModelState(game.record);
  }
  const pc::Screen& screen() const { return pc.screen(); }
  RecordingFrontend frontend;
  pc::posix::PosixFileStore pcFiles{};
  pc::Pc pc{frontend, pcFiles};
  Game game{pc};
};

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + "\n";
  return out;
}

using core::kLessonGains;

// The two falling sweeps: 2000 Hz down to 100 Hz in steps of 25 Hz, twice, 0.1 ticks each.
void ExpectFallSweepsAtTheEnd(const RecordingFrontend& frontend) {
  ASSERT_GE(frontend.tones.size(), 154u);
  const std::size_t first = frontend.tones.size() - 154;
  for (int i = 0; i < 154; ++i) {
    const Tone& tone = frontend.tones[first + i];
    EXPECT_EQ(tone.freqHz, 2000 - 25 * (i % 77)) << i;
    EXPECT_NEAR(tone.durationMs, 100 / 18.2, 1e-6) << i;  // 0.1 ticks in single precision
  }
}

TEST(RunSimulation, ADemoRunFallsAtTheTwelfthCheck) {
  Machine m;
  m.game.record.runMode = core::RunMode::Demo;
  RunSimulation(m.pc, m.game.record);
  EXPECT_EQ(m.game.record.hundredthsCount, 60);
  EXPECT_EQ(m.game.record.stabilisedFlag, 0);
  EXPECT_NEAR(m.game.record.simulatedTime, 0.55f, 1e-5);
  // The scene's beep, the tones of checks 1 to 11 (the 12th finds the fall first), the sweeps.
  std::vector<int> expected = {800};
  expected.insert(expected.end(), 11, 300);
  EXPECT_EQ(m.frontend.Frequencies(12), expected);
  EXPECT_NEAR(m.frontend.tones[1].durationMs, 0.3 / 18.2 * 1000, 1e-6);
  ExpectFallSweepsAtTheEnd(m.frontend);
  EXPECT_EQ(m.frontend.tones.size(), 1u + 11u + 154u);
  // No text: the last picture of the pendulum stays, with no force frame.
  EXPECT_EQ(m.screen().mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 2, 19), std::string(19, ' '));
  EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 22, 15), "Tempo sec. : .5");
}

TEST(RunSimulation, AGameWithZeroTypedAtEveryCheckFallsLikeTheDemo) {
  Machine m(Repeat("0{Enter}", 11));
  m.game.record.runMode = core::RunMode::Game;
  RunSimulation(m.pc, m.game.record);  // a twelfth wait for keys would end the program
  EXPECT_EQ(m.game.record.hundredthsCount, 60);
  EXPECT_EQ(m.game.record.stabilisedFlag, 0);
  // The scene's beep, then at each check its tone and the force prompt's beep.
  std::vector<int> expected = {800};
  for (int check = 1; check <= 11; ++check) expected.insert(expected.end(), {300, 800});
  EXPECT_EQ(m.frontend.Frequencies(23), expected);
  EXPECT_EQ(m.frontend.tones.size(), 23u + 154u);
  ExpectFallSweepsAtTheEnd(m.frontend);
  // At the first prompt: the gauges at column 32 with the start angles, seven underscores.
  ASSERT_GE(m.frontend.beepScreens.size(), 2u);
  const pc::Screen& first = m.frontend.beepScreens[1];
  EXPECT_EQ(GraphicsTextAt(first, 8, 32, 8), "P   -5.0");
  EXPECT_EQ(GraphicsTextAt(first, 9, 32, 8), "A   -5.0");
  EXPECT_EQ(GraphicsTextAt(first, 14, 32, 8), "P   +5.0");
  EXPECT_EQ(GraphicsTextAt(first, 15, 32, 8), "A   +5.0");
  EXPECT_EQ(GraphicsTextAt(first, 3, 2, 19), "Forza (Kgp): ______");
  EXPECT_EQ(GraphicsTextAt(first, 3, 34, 5), " 0   ");
  EXPECT_EQ(GraphicsTextAt(m.frontend.beepScreens[2], 3, 2, 19), "Forza (Kgp):0______");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 14, 7), "0______");  // the last typed force stays
}

TEST(RunSimulation, ALessonRunStabilisesAtTheFiftyNinthCheckWithoutWaiting) {
  Machine m;  // no keys: any wait would end the program
  m.game.record.runMode = core::RunMode::Lesson;
  m.game.record.feedbackGains = kLessonGains;
  RunSimulation(m.pc, m.game.record);
  EXPECT_EQ(m.game.record.hundredthsCount, 295);
  EXPECT_EQ(m.game.record.stabilisedFlag, 1);
  EXPECT_NEAR(m.game.record.simulatedTime, 2.9f, 1e-5);
  EXPECT_EQ(m.frontend.Count(300), 58);
  EXPECT_EQ(m.frontend.tones.size(), 1u + 58u);  // no sweeps
  // No congratulation (left of the rods, which cross rows 5 to 17 at the centre).
  EXPECT_EQ(GraphicsTextAt(m.screen(), 11, 15, 5), "     ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 13, 1, 18), std::string(18, ' '));
}

TEST(RunSimulation, TheTimeShownAtTheChecksFollowsTheSinglePrecisionSum) {
  Machine m;
  m.game.record.runMode = core::RunMode::Lesson;
  m.game.record.feedbackGains = kLessonGains;
  RunSimulation(m.pc, m.game.record);
  // The screen at the tone of check n shows the time of check n - 1.
  const auto timeOfCheck = [&](int check) { return GraphicsTextAt(m.frontend.checkScreens.at(check), 3, 34, 5); };
  EXPECT_EQ(timeOfCheck(1), " 0   ");
  EXPECT_EQ(timeOfCheck(2), " .05 ");
  EXPECT_EQ(timeOfCheck(12), " .55 ");
  EXPECT_EQ(timeOfCheck(13), " .6  ");  // t just below 0.6
  EXPECT_EQ(timeOfCheck(17), " .8  ");  // t just below 0.8
  EXPECT_EQ(timeOfCheck(18), ".85  ");  // the text, from column 34 itself
  EXPECT_EQ(timeOfCheck(19), " .9  ");
  EXPECT_EQ(timeOfCheck(41), " 2   ");
}

TEST(RunSimulation, AStabilisedGameIsCongratulatedAndWaitsForAKey) {
  Machine m("x");
  m.game.record.runMode = core::RunMode::Game;
  m.game.record.initialAngle1 = 0;
  m.game.record.initialAngle2 = 0;
  RunSimulation(m.pc, m.game.record);
  EXPECT_EQ(m.game.record.hundredthsCount, 5);
  EXPECT_EQ(m.game.record.stabilisedFlag, 1);
  EXPECT_EQ(m.frontend.Count(300), 0);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 11, 15, 12), "Complimenti!");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 13, 1, 40), " Sei riuscito a stabilizzare il pendolo ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 22, 14), std::string(14, ' '));  // the scene was cleared
  EXPECT_TRUE(m.pc.keyboard().IsEmpty());
}

TEST(RunSimulation, AKeyTypedAheadAnswersTheCongratulationAtOnce) {
  Machine m;  // no script: a wait would end the program
  m.game.record.runMode = core::RunMode::Game;
  m.game.record.initialAngle1 = 0;
  m.game.record.initialAngle2 = 0;
  m.pc.keyboard().Type(pc::Key::Character('a'));
  RunSimulation(m.pc, m.game.record);
  EXPECT_EQ(m.game.record.stabilisedFlag, 1);
  EXPECT_TRUE(m.pc.keyboard().IsEmpty());
}

TEST(RunSimulation, AStabilisedGameWithNoKeyKeepsWaiting) {
  Machine m;
  m.game.record.runMode = core::RunMode::Game;
  m.game.record.initialAngle1 = 0;
  m.game.record.initialAngle2 = 0;
  try {
    RunSimulation(m.pc, m.game.record);
    FAIL() << "the run returned without a key";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.exitStatus, 3);
  }
}

TEST(RunSimulation, ADemoStartingInsideTheThresholdsEndsAtTheFirstCheckWithNoText) {
  Machine m;
  m.game.record.initialAngle1 = 0;
  m.game.record.initialAngle2 = 0;
  RunSimulation(m.pc, m.game.record);
  EXPECT_EQ(m.game.record.hundredthsCount, 5);
  EXPECT_EQ(m.game.record.stabilisedFlag, 1);
  EXPECT_EQ(m.game.record.simulatedTime, 0.0f);
  EXPECT_EQ(m.frontend.tones.size(), 1u);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 22, 14), "Tempo sec. : 0");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 8, 32, 8), std::string(8, ' '));  // no gauges yet
}

TEST(RunSimulation, ARunThatNeitherStabilisesNorFallsEndsAtTheTimeLimit) {
  // Upright and at rest but off the centre: nothing moves, and a Demo has no track limit.
  Machine m;
  m.frontend.keepScreens = false;
  m.game.record.initialAngle1 = 0;
  m.game.record.initialAngle2 = 0;
  m.game.record.initialPosition = 0.5f;
  RunSimulation(m.pc, m.game.record);
  EXPECT_EQ(m.game.record.stabilisedFlag, 0);
  // The single-precision sum of the steps is 159.9977 after 3200 steps and 160.0477 after
  // 3201: the run ends at the 3202nd check.
  EXPECT_EQ(m.game.record.hundredthsCount, 5 * 3202);
  EXPECT_NEAR(m.game.record.simulatedTime, 160.0477f, 1e-4);
  EXPECT_EQ(m.frontend.tones.back().freqHz, 300);  // no sweeps
  // The time of 100 s or more ends by column 39, inside the frame, and nothing wraps.
  EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 22, 18), "Tempo sec. 160.04 ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 4, 1, 20), std::string(20, ' '));
}

TEST(ShowTime, PutsATimeOfAHundredSecondsOrMoreInsideTheFrame) {
  struct Case {
    float t;
    const char* text;  // row 3, columns 32 to 39 (column 40 holds the frame's edge)
  };
  const Case cases[] = {
      {99.5f, " : 99.5 "},   {10.25f, " : 10.25"},  // below 100 s the number starts at column 34 whatever its length
      {100.25f, " 100.25 "}, {150.5f, " 150.5  "},
      {0.825f, " :.85   "},  {2.3f, " : 2.31 "},  // inside the range the time shows one hundredth up
  };
  for (const Case& c : cases) {
    Machine m;
    Scene scene;
    DrawScene(m.pc, core::RunMode::Game, scene);
    ShowTime(m.pc, c.t);
    EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 32, 8), c.text) << c.t;
  }
}

TEST(ReadForce, TakesTheKeysOfTheFieldAndConvertsKilogramsForceToNewtons) {
  struct Case {
    const char* keys;
    float newtons;
    const char* field;  // row 3, columns 14 to 20 afterwards
  };
  const Case cases[] = {
      {"-5{Enter}", -49.0f, "-5_____"},
      {"5-{Enter}", 49.0f, "5______"},  // a minus after the first place is ignored
      {"--5{Enter}", -49.0f, "-5_____"},
      {"-{Enter}", 0.0f, "-______"},
      {".{Enter}", 0.0f, ".______"},
      {".5{Enter}", 4.9f, ".5_____"},
      {"1.2.3{Enter}", 11.76f, "1.2.3__"},
      {"1234567{Enter}", 1209868.8f, "123456_"},  // a seventh character is ignored
      {"{Backspace}{Enter}5{Enter}", 49.0f, "5______"},
      {"12{Backspace}3{Enter}", 127.4f, "13_____"},
      {"1{Backspace}{Backspace}7{Enter}", 68.6f, "7______"},
      {"{F1}{Left}a +7{Esc}{Enter}", 68.6f, "7______"},
  };
  for (const Case& c : cases) {
    Machine m(c.keys);
    Scene scene;
    DrawScene(m.pc, core::RunMode::Game, scene);
    EXPECT_EQ(ReadForce(m.pc), c.newtons) << c.keys;
    EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 14, 7), c.field) << c.keys;
    EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 2, 12), "Forza (Kgp):") << c.keys;
  }
}

TEST(ReadForce, KeysTypedAheadAreTakenInOrder) {
  Machine m;  // no script: a wait would end the program
  Scene scene;
  DrawScene(m.pc, core::RunMode::Game, scene);
  for (const char c : std::string("-2\r3\r")) m.pc.keyboard().Type(pc::Key::Character(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(ReadForce(m.pc), -19.6f);
  EXPECT_EQ(ReadForce(m.pc), static_cast<float>(3 * 9.8));
}

}  // namespace
}  // namespace game
