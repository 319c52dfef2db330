// The replay on the headless machine: the classic run screen drawn as in the game, one check
// every 0.05 s, the keys that pause, change the pace, step, start again and quit, the end.
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Pages.h"
#include "game/Run.h"
#include "platform/Errors.h"
#include "records/Replay.h"
#include "tests/support/GameMachine.h"
#include "tests/support/GraphicsText.h"
#include "tests/support/RecordFixtures.h"

namespace records {
namespace {

using testing_support::GraphicsTextAt;

// The headless frontend keeping the screen and the time at every tone of a check (300 Hz for
// 0.3 ticks; the falling sweeps pass 300 Hz too, for 0.1 ticks).
class CheckFrontend : public pc::headless::HeadlessFrontend {
 public:
  // The screen of the machine, for the tones to see it.
  void Watch(const pc::Screen& screen) { screen_ = &screen; }
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override {
    if (freqHz == 300 && durationMs > 10) {
      checkMs.push_back(startMs);
      checkScreens.push_back(*screen_);
    }
    if (freqHz == 800) beeps.push_back(startMs);
    if (freqHz == 2000) sweeps++;
    HeadlessFrontend::StartTone(startMs, freqHz, durationMs, background);
  }
  std::vector<double> checkMs;
  std::vector<pc::Screen> checkScreens;
  std::vector<double> beeps;
  int sweeps = 0;

 private:
  const pc::Screen* screen_ = nullptr;
};

struct ReplayMachine {
  explicit ReplayMachine(const std::string& script) {
    std::string error;
    pc::headless::Options options;
    options.script = pc::headless::ParseKeyScript(script, &error).value();
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    frontend.Watch(pc.screen());
  }
  // Replays the record until the script runs out or the replay ends; true when it ended.
  bool Replay(const RunRecord& record) {
    try {
      records::Replay(pc, record, "r.csv");
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.exitStatus, 3);
      return false;
    }
    return true;
  }
  CheckFrontend frontend;
  pc::posix::PosixFileStore files;
  pc::Pc pc{frontend, files};
};

TEST(Replay, ShowsOneCheckEveryFiftyMillisecondsAndThenTheEnd) {
  const RunRecord record = testing_support::ParsedFixture("stabilised.csv");
  ReplayMachine m("x\n");
  EXPECT_TRUE(m.Replay(record));
  // Every check but the last, which ends the run, is drawn with its tone.
  ASSERT_EQ(m.frontend.checkMs.size(), 58u);
  // The first tone waits for the scene's beep; from the third check on, 50 ms apart exactly.
  for (std::size_t i = 3; i < m.frontend.checkMs.size(); ++i) {
    EXPECT_NEAR(m.frontend.checkMs[i] - m.frontend.checkMs[i - 1], 50.0, 1e-9) << i;
  }
  // The end screen: what the run came to and its points.
  const pc::Screen& screen = m.pc.screen();
  EXPECT_EQ(screen.mode(), pc::ScreenMode::Text);
  EXPECT_NE(testing_support::TextOf(screen, 11, 1, 40).find("Il pendolo \x8A stabilizzato!"), std::string::npos);
  EXPECT_NE(testing_support::TextOf(screen, 15, 1, 40).find("Tempo: 2.9 s (295 centesimi)"), std::string::npos);
  EXPECT_NE(testing_support::TextOf(screen, 17, 1, 40).find("Punti: 8705"), std::string::npos);
}

// Whether the cell of row, column carries the replay's own help (row 1, and on row 25 the pace
// at columns 8 to 17 and the way out at 24 to 31).
bool IsHelpCell(int row, int column) {
  return row == 1 || (row == 25 && ((column >= 8 && column <= 17) || (column >= 24 && column <= 31)));
}

TEST(Replay, DrawsEachCheckAsTheGameDidWithTheTextTypedInTheField) {
  const RunRecord record = testing_support::ParsedFixture("stabilised.csv");
  // The game itself, with the record's texts typed at its prompts.
  std::string keys;
  for (const core::CheckEntry& check : record.checks) {
    if (check.hasForce) keys += check.typedKgp + "{Enter}\n";
  }
  ReplayMachine played(keys + "x\n");
  game::Game game(played.pc);
  app::SetInitialModelState(game.record);
  game.record.runMode = core::RunMode::Game;
  game::RunSimulation(played.pc, game.record);
  ReplayMachine replayed("x\n");
  ASSERT_TRUE(replayed.Replay(record));

  const auto& shown = replayed.frontend.checkScreens;
  ASSERT_EQ(shown.size(), played.frontend.checkScreens.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const pc::Screen& original = played.frontend.checkScreens[i];
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (!IsHelpCell(y / 8 + 1, x / 8 + 1) && shown[i].Pixel(x, y) != original.Pixel(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << "check " << i + 1;
    EXPECT_EQ(GraphicsTextAt(original, 1, 1, 40), std::string(40, ' '));  // the run screen leaves row 1 free
  }
  // The field shows at each check what was typed at the one before; the keys at the top.
  EXPECT_EQ(GraphicsTextAt(shown[4], 3, 14, 7), "2.8234_");
  EXPECT_EQ(GraphicsTextAt(shown[4], 1, 1, 40), texts::Text(texts::Msg::ReplayHelp));
  EXPECT_EQ(GraphicsTextAt(shown[4], 25, 1, 40), " -80cm x1         0 cm Esc fine   +80cm ");
}

// The times between the tones of successive checks.
std::vector<double> Gaps(const std::vector<double>& ms) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < ms.size(); ++i) gaps.push_back(ms[i] - ms[i - 1]);
  return gaps;
}

TEST(Replay, PausesStepsAndChangesItsPace) {
  const RunRecord record = testing_support::ParsedFixture("stabilised.csv");
  // Paused at 1 s; a step of one check; faster, still paused; on again, twice as fast.
  ReplayMachine m("@1000 {Space}\np\n+\n{Space}\nx\n");
  ASSERT_TRUE(m.Replay(record));
  const std::vector<double>& ms = m.frontend.checkMs;
  ASSERT_EQ(ms.size(), 58u);
  std::size_t paused = 0;
  while (paused < ms.size() && ms[paused] < 1000) ++paused;
  ASSERT_GT(paused, 5u);
  ASSERT_LT(paused + 5, ms.size());
  const std::vector<double> gaps = Gaps(ms);
  for (std::size_t i = 3; i + 1 < paused; ++i) EXPECT_NEAR(gaps[i], 50.0, 1e-9) << i;
  // The step comes at once, while paused; the next check after the pause comes at the new pace.
  EXPECT_LT(ms[paused] - 1000, 10.0);
  for (std::size_t i = paused + 1; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 25.0, 1e-9) << i;
  // While paused the screen says so.
  EXPECT_EQ(GraphicsTextAt(m.frontend.checkScreens[paused + 1], 25, 8, 10), "x2        ");
}

TEST(Replay, SlowerFasterLimitsStartAgainAndQuit) {
  const RunRecord record = testing_support::ParsedFixture("stabilised.csv");
  {
    ReplayMachine slow("@0 -\nx\n");
    ASSERT_TRUE(slow.Replay(record));
    const std::vector<double> gaps = Gaps(slow.frontend.checkMs);
    for (std::size_t i = 3; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 100.0, 1e-9) << i;
  }
  {
    // Eight times as fast is the limit, and the tone of a check is left out under 20 ms: only
    // the first check, shown before the keys are read, and the second, at twice the pace after
    // the first "+", sound; the rest takes some 56 x 6.25 ms.
    ReplayMachine fast("@0 ++++++++\nx\n");
    ASSERT_TRUE(fast.Replay(record));
    EXPECT_EQ(fast.frontend.checkMs.size(), 2u);
    EXPECT_GT(fast.pc.NowMs(), 250 + 57 * 6.25);
    EXPECT_LT(fast.pc.NowMs(), 250 + 57 * 6.25 + 30);
  }
  {
    // Started again at 0.6 s: the scene drawn afresh (its beep), every check shown again.
    ReplayMachine again("@600 r\nx\n");
    ASSERT_TRUE(again.Replay(record));
    EXPECT_EQ(again.frontend.beeps.size(), 2u);
    EXPECT_GT(again.frontend.checkMs.size(), 58u);
    EXPECT_EQ(again.frontend.checkMs.size() - 58u,
              static_cast<std::size_t>(std::count_if(again.frontend.checkMs.begin(), again.frontend.checkMs.end(),
                                                     [&](double ms) { return ms < again.frontend.beeps[1]; })));
  }
  {
    // Esc quits at once: no end screen.
    ReplayMachine quit("@600 {Esc}\n");
    ASSERT_TRUE(quit.Replay(record));
    EXPECT_LT(quit.frontend.checkMs.size(), 15u);
    EXPECT_EQ(quit.pc.screen().mode(), pc::ScreenMode::Graphics);
  }
  {
    // R on the end screen shows it all again.
    ReplayMachine twice("r\nx\n");
    ASSERT_TRUE(twice.Replay(record));
    EXPECT_EQ(twice.frontend.checkMs.size(), 116u);
  }
}

TEST(Replay, AFallSoundsItsSweepsAndTheEndSaysHow) {
  ReplayMachine m("x\n");
  ASSERT_TRUE(m.Replay(testing_support::ParsedFixture("fallen.csv")));
  EXPECT_EQ(m.frontend.checkMs.size(), 11u);
  EXPECT_EQ(m.frontend.sweeps, 2);
  EXPECT_NE(testing_support::TextOf(m.pc.screen(), 11, 1, 40).find("Il pendolo \x8A caduto:"), std::string::npos);
  EXPECT_NE(testing_support::TextOf(m.pc.screen(), 12, 1, 40).find("l'asta 1 oltre l'orizzontale"), std::string::npos);
  EXPECT_NE(testing_support::TextOf(m.pc.screen(), 17, 1, 40).find("Punti: 60"), std::string::npos);
}

// A row of the end screen without the blanks that centre it.
std::string EndRow(const pc::Screen& screen, int row) {
  std::string text = testing_support::TextOf(screen, row, 1, 40);
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(Replay, TheEndOfARecordThatDoesNotVerifySaysWhyInsteadOfItsPoints) {
  struct Case {
    const char* what;
    RunRecord record;
    std::vector<std::string> rows;  // from row 17, in code page 437
  };
  RunRecord claimed = testing_support::ParsedFixture("fallen.csv");
  claimed.end = core::RunEnd::Stabilised;
  claimed.points = 8940;
  const Case cases[] = {
      {"a game relabelled, with points",
       testing_support::ParsedFixture("forged/game-as-lab-99999.csv"),
       {"La registrazione non torna:", "riga 19: punti nel laboratorio: solo", "una partita ha punti", ""}},
      {"a fall claimed stabilised",
       claimed,
       {"La registrazione non torna:", "il file dice stabilizzato, 60", "centesimi, 8940 punti, il calcolo d\x85",
        "caduto: l'asta 1 oltre l'orizzontale,", "60 centesimi, 60 punti"}},
  };
  for (const Case& c : cases) {
    ReplayMachine m("x\n");
    ASSERT_TRUE(m.Replay(c.record)) << c.what;
    const pc::Screen& screen = m.pc.screen();
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(EndRow(screen, 17 + static_cast<int>(i)), c.rows[i]) << c.what << ", row " << 17 + i;
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(EndRow(screen, row).find("Punti"), std::string::npos) << c.what;
    // In light red, the way out a row below.
    EXPECT_EQ(screen.AttributeAt(17, 7) & 0x0f, game::colour::kLightRed) << c.what;
    EXPECT_EQ(EndRow(screen, 23), "R la rivede, un altro tasto esce") << c.what;
  }
  // A reason too long for its four rows, with a word longer than a row: cut, and said to be.
  RunRecord typed = testing_support::ParsedFixture("fallen.csv");
  typed.checks[2].typedKgp = std::string(100, '7');
  ReplayMachine cut("x\n");
  ASSERT_TRUE(cut.Replay(typed));
  EXPECT_EQ(EndRow(cut.pc.screen(), 18), "controllo 3: il testo");
  EXPECT_EQ(EndRow(cut.pc.screen(), 19), "\"" + std::string(37, '7'));
  EXPECT_EQ(EndRow(cut.pc.screen(), 20), std::string(38, '7'));
  EXPECT_EQ(EndRow(cut.pc.screen(), 21), std::string(25, '7') + "\" non si p...");
  EXPECT_EQ(EndRow(cut.pc.screen(), 22), "");
  // A run of the full model, which nothing here computes again, says so in yellow.
  RunRecord full = testing_support::ParsedFixture("lab-trial-limited.csv");
  full.lab->fullModel = true;
  ReplayMachine yellow("x\n");
  ASSERT_TRUE(yellow.Replay(full));
  EXPECT_EQ(EndRow(yellow.pc.screen(), 17), "La registrazione non si pu\x95 ricalcolare:");
  EXPECT_EQ(yellow.pc.screen().AttributeAt(17, 7) & 0x0f, game::colour::kYellow);
  // A record that verifies keeps its points, and the way out on row 22.
  ReplayMachine m("x\n");
  ASSERT_TRUE(m.Replay(testing_support::ParsedFixture("stabilised.csv")));
  EXPECT_EQ(EndRow(m.pc.screen(), 17), "Punti: 8705");
  EXPECT_EQ(EndRow(m.pc.screen(), 22), "R la rivede, un altro tasto esce");
}

TEST(Replay, ARecordThatCannotBeDrawnIsTheErrorReport) {
  RunRecord record = testing_support::ParsedFixture("fallen.csv");
  record.checks[6].x[1] = 5;  // five metres off the centre: off the screen
  ReplayMachine m("x\n");
  try {
    m.Replay(record);
    ADD_FAILURE() << "no error report";
  } catch (const pc::PlatformError& error) {
    EXPECT_STREQ(error.what(),
                 "file \"r.csv\": controllo 7: il carrello fuori dallo schermo, la corsa non si può mostrare");
  }
  record = testing_support::ParsedFixture("fallen.csv");
  record.checks[2].x[5] = 1e30f;
  try {
    m.Replay(record);
    ADD_FAILURE() << "no error report";
  } catch (const pc::PlatformError& error) {
    EXPECT_STREQ(error.what(), "file \"r.csv\": controllo 3: un angolo fuori misura, la corsa non si può mostrare");
  }
}

}  // namespace
}  // namespace records
