// The whole program through the headless runner: start-up with and without a key waiting, the
// introduction, the rules with the name prompt, a game, the lesson and the end. Checked on the
// screens' memory, on the sound log, and on which waits let keys typed ahead through.
#include <gtest/gtest.h>
#include <string>

#include "tests/support/ExpectedLessonPages.h"
#include "tests/support/GraphicsText.h"
#include "tests/support/ProgramRun.h"

namespace game {
namespace {

using testing_support::ExpectedLessonPage;
using testing_support::FirstDifference;
using testing_support::GraphicsTextAt;
using testing_support::LoggedTone;
using testing_support::MsToTicks;
using testing_support::ProgramRun;
using testing_support::TextOf;

constexpr std::size_t kTuneTones = 118;  // 59 notes, each with its gap
constexpr int kDemoBeepHz = 800;         // the first tone of every run

int ForegroundOf(const pc::Screen& s, int row, int column) { return s.AttributeAt(row, column) & 15; }

// The zero force typed at every check until the pendulum falls: the fall of the Demo run,
// whose eleven checks end at the twelfth.
std::string ZeroForces() {
  std::string lines;
  for (int i = 0; i < 11; ++i) lines += "0{Enter}\n";
  return lines;
}

TEST(WholeProgram, AKeyWaitingSkipsTheTuneAndTheRestGoOnToTheLessonAndTheEnd) {
  ProgramRun run;
  // "ab" is typed at the start-up's poll: a skips the tune, b goes with the first page's flush.
  const std::string keys =
      "@0 ab\n"                // 1: the title picture
      "k\n"                    // 2: the first page
      "k\n"                    // 3: the Demo fall's last picture
      "k\n"                    // 4: the explanation page
      "Mario{Enter}\n"         // 5: the rules and the name prompt
      + ZeroForces() +         // 6-16: the force prompts
      "k\n"                    // 17: the ranking, after the podium
      "N{Enter}\n"             // 18: another game?
      "N{Enter}\n"             // 19: another player?
      "S{Enter}\n"             // 20: the lesson?
      "k\n"                    // 21: the cover
      "k\nk\nk\nk\nk\nk\nk\n"  // 22-28: the seven pages
      "k\n"                    // 29: after the closing run
      "k\n"                    // 30: the closing screen
      "N{Enter}\n";            // 31: reset the ranking?
  ASSERT_EQ(run.Run(keys), 0) << run.folder.Read("stderr.txt");
  ASSERT_EQ(run.ScreenCount(), 32);  // and the last one at the end

  // No tune: the first tone is the Demo run's.
  const std::vector<LoggedTone> tones = run.Tones();
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones[0].freqHz, kDemoBeepHz);

  EXPECT_EQ(run.ScreenAt(1).columns(), 80);  // the title picture

  const pc::Screen first = run.ScreenAt(2);
  EXPECT_EQ(TextOf(first, 5, 1, 39), " Hai mai  provato a  mantenere in piedi");
  EXPECT_EQ(TextOf(first, 11, 1, 39), " non \x8A fatto per te.Infatti dovrai cer-");
  EXPECT_EQ(TextOf(first, 15, 1, 8), " Eccolo:");
  EXPECT_EQ(ForegroundOf(first, 5, 2), 3);

  EXPECT_EQ(run.ScreenAt(3).mode(), pc::ScreenMode::Graphics);

  const pc::Screen explanation = run.ScreenAt(4);
  EXPECT_EQ(TextOf(explanation, 9, 1, 40), "al vertice due sfere (S1 e S2)    /     ");
  EXPECT_EQ(ForegroundOf(explanation, 9, 23), 14);
  EXPECT_EQ(ForegroundOf(explanation, 9, 22), 3);
  EXPECT_EQ(TextOf(explanation, 19, 33, 8), "     ooo");
  EXPECT_EQ(ForegroundOf(explanation, 19, 40), 10);

  const pc::Screen rules = run.ScreenAt(5);
  EXPECT_EQ(TextOf(rules, 1, 1, 39), "      ORA E' IL MOMENTO DI GIOCARE     ");
  EXPECT_EQ(ForegroundOf(rules, 1, 7), 12);
  EXPECT_EQ(TextOf(rules, 14, 1, 39), "r\x85 e ti verr\x85 assegnato un punteggio.  ");
  for (int row = 15; row <= 22; ++row) EXPECT_EQ(TextOf(rules, row, 1, 40), std::string(40, ' ')) << row;
  EXPECT_EQ(TextOf(rules, 23, 1, 33), "Inserisci il tuo nome: __________");
  EXPECT_EQ(ForegroundOf(rules, 23, 1), 3);

  for (int n = 6; n <= 16; ++n) EXPECT_EQ(run.ScreenAt(n).mode(), pc::ScreenMode::Graphics) << n;
  EXPECT_EQ(TextOf(run.ScreenAt(18), 10, 8, 24), "Giochi ancora     ?(S/N)");
  EXPECT_EQ(TextOf(run.ScreenAt(20), 14, 8, 24), "Vedi la lezione   ?(S/N)");

  // The lesson: the cover, then the seven pages exactly as drawn.
  EXPECT_EQ(run.ScreenAt(21).mode(), pc::ScreenMode::Graphics);
  for (int page = 1; page <= 7; ++page) {
    EXPECT_EQ(FirstDifference(run.ScreenAt(21 + page), ExpectedLessonPage(page)), "") << "page " << page;
  }
  const pc::Screen closing = run.ScreenAt(30);
  EXPECT_EQ(GraphicsTextAt(closing, 23, 12, 18), "FINE DELLA LEZIONE");
  EXPECT_EQ(GraphicsTextAt(closing, 22, 1, 40), std::string(40, ' '));

  // Back from the lesson to the reset question, on the cleared 40-column screen.
  const pc::Screen reset = run.ScreenAt(31);
  EXPECT_EQ(reset.columns(), 40);
  EXPECT_EQ(TextOf(reset, 16, 3, 34), "Riinizializzo la classifica? (S/N)");
  EXPECT_EQ(TextOf(reset, 10, 1, 40), std::string(40, ' '));

  // The closing signal: the last 231 tones, three falls from 2000 Hz to 100 Hz.
  ASSERT_GT(tones.size(), 231u);
  for (int i = 0; i < 231; ++i) {
    const LoggedTone& tone = tones[tones.size() - 231 + i];
    EXPECT_EQ(tone.freqHz, 2000 - 25 * (i % 77)) << i;
    EXPECT_NEAR(MsToTicks(tone.durationMs), 0.1, 1e-3);
  }
  // The ranking holds the game's result.
  EXPECT_NE(run.folder.Read("classgio").find("\"Mario\""), std::string::npos);
}

TEST(WholeProgram, WithNoKeyWaitingTheTunePlaysAndKeysTypedDuringItAreDiscarded) {
  ProgramRun run;
  // Keys typed during the tune do not answer the first page; the script ends at the wait
  // after the Demo fall.
  ASSERT_EQ(run.Run("@5000 xyz\nk\n"), 3) << run.folder.Read("stderr.txt");
  ASSERT_EQ(run.ScreenCount(), 3);
  EXPECT_EQ(run.ScreenAt(1).columns(), 80);  // the title picture, during the tune
  EXPECT_EQ(TextOf(run.ScreenAt(2), 5, 1, 8), " Hai mai");
  EXPECT_EQ(run.ScreenAt(3).mode(), pc::ScreenMode::Graphics);

  const std::vector<LoggedTone> tones = run.Tones();
  ASSERT_GT(tones.size(), kTuneTones);
  double endMs = tones[0].startMs;
  for (std::size_t i = 0; i < kTuneTones; ++i) {
    EXPECT_NEAR(tones[i].startMs, endMs, 2e-3) << i;
    endMs = tones[i].startMs + tones[i].durationMs;
    if (i % 2 == 1) {
      EXPECT_EQ(tones[i].freqHz, 32767) << i;  // the gap after each note
    }
  }
  EXPECT_EQ(tones[0].freqHz, 495);
  EXPECT_NEAR(MsToTicks(endMs - tones[0].startMs), 251, 1e-2);
  EXPECT_EQ(tones[kTuneTones].freqHz, kDemoBeepHz);
  EXPECT_GE(tones[kTuneTones].startMs, endMs);
}

TEST(WholeProgram, KeysTypedAheadPassOnlyTheWaitsThatAreNotFlushed) {
  ProgramRun run;
  std::string keys =
      "@0 a\n"                             // 1: the title picture; a skips the tune
      "k\n"                                // 2: the first page
      "@+300 zz\n"                         // 3: during the Demo fall; flushed by the wait after it
      "k\n"                                // 4: the Demo fall's last picture
      "k\n"                                // 5: the explanation page
      "Mario{Enter}\n"                     // 6: the name
      + ZeroForces() +                     // 7-17
      "k\nN{Enter}\nN{Enter}\nS{Enter}\n"  // 18-21: the ranking and the questions
      "k\n"                                // 22: the cover
      "kk\n"                               // 23: the summary; the second key passes the notation page
      "k\nk\nk\nk\nk\n"                    // 24-28: pages 3 to 7
      "@+100 rs\n"                         // 29: during the closing run: r ends the wait after it,
                                           //     s the closing screen's
      "N{Enter}\n";                        // 30: the reset question
  ASSERT_EQ(run.Run(keys), 0) << run.folder.Read("stderr.txt");
  ASSERT_EQ(run.ScreenCount(), 31);
  EXPECT_EQ(run.ScreenAt(4).mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(TextOf(run.ScreenAt(5), 1, 1, 14), "Il sistema che");
  EXPECT_EQ(FirstDifference(run.ScreenAt(23), ExpectedLessonPage(1)), "");
  EXPECT_EQ(FirstDifference(run.ScreenAt(24), ExpectedLessonPage(3)), "");
  EXPECT_EQ(FirstDifference(run.ScreenAt(28), ExpectedLessonPage(7)), "");
  EXPECT_EQ(run.ScreenAt(29).mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(TextOf(run.ScreenAt(30), 16, 3, 34), "Riinizializzo la classifica? (S/N)");
  EXPECT_EQ(run.Tones().back().freqHz, 100);  // the closing signal sounded before the question
}

}  // namespace
}  // namespace game
