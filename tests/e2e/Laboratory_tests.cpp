// The laboratory end to end: the binary with --headless --lab and a key script, in a folder of
// its own with no ranking file; its runs on record beside it, verified by --verify.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "tests/support/GraphicsText.h"
#include "tests/support/ProgramRun.h"

namespace app {
namespace {

using testing_support::GraphicsTextAt;
using testing_support::ProgramRun;
using testing_support::TextOf;

std::vector<std::string> Records(const ProgramRun& run) {
  std::vector<std::string> names;
  const auto folder = run.folder.path() / "partite";
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Repeat(const std::string& line, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += line + "\n";
  return script;
}

// The menu, the design by the lesson's poles (in s, as proposed), the trial from there with what
// it proposes, its outcome and plot; then the end.
const std::string kDesignAndTrial =
    "1{Enter}\n{Enter}\n" + Repeat("{Enter}", 6) + "2{Enter}\n" + Repeat("{Enter}", 7) + "x\nx\n0{Enter}\n";

TEST(Laboratory, DesignsTheDefaultLawRunsItAndKeepsAVerifiedRecord) {
  ProgramRun run;
  std::filesystem::remove(run.folder / "classgio");  // the laboratory needs no ranking
  ASSERT_EQ(run.Run(kDesignAndTrial, "15:04:22", "--lab"), 0) << run.folder.Read("stderr.txt");
  EXPECT_EQ(run.folder.Read("stderr.txt"), "");
  const std::vector<std::string> names = Records(run);
  ASSERT_EQ(names.size(), 1u);
  const std::string record = run.folder.Read("partite/" + names[0]);
  EXPECT_NE(record.find("# modo,laboratorio\n"), std::string::npos);
  EXPECT_NE(record.find("# guadagni,-86.05"), std::string::npos) << record.substr(0, 600);
  EXPECT_NE(record.find("# modello,lineare\n# limiteForza,nessuno\n# arrotondamento,no\n# ritardo,no\n# binario,si\n"),
            std::string::npos);
  EXPECT_NE(record.find("# esito,stabilizzato\n# centesimi,290\n"), std::string::npos);
  ASSERT_EQ(run.Command("--verify 'partite/" + names[0] + "'"), 0) << run.folder.Read("stdout.txt");
  EXPECT_NE(run.folder.Read("stdout.txt").find("la registrazione torna: stabilizzato, 290 centesimi"),
            std::string::npos);
  // The screens: the menu, the gains designed, the outcome, the plot; the 80-column end.
  const pc::Screen menu = run.ScreenAt(1);
  EXPECT_EQ(TextOf(menu, 1, 15, 11), "LABORATORIO");
  const pc::Screen designed = run.ScreenAt(9);
  EXPECT_EQ(TextOf(designed, 16, 2, 9), "k1 -86.05");
  int outcome = 0, plot = 0;
  for (int n = 1; n <= run.ScreenCount(); ++n) {
    const pc::Screen screen = run.ScreenAt(n);
    if (screen.mode() == pc::ScreenMode::Text && screen.columns() == 40 &&
        TextOf(screen, 1, 12, 17) == "ESITO DELLA CORSA") {
      outcome = n;
    }
    if (screen.mode() == pc::ScreenMode::Graphics && GraphicsTextAt(screen, 1, 1, 25) == "laboratorio: stabilizzato") {
      plot = n;
    }
  }
  ASSERT_GT(outcome, 0);
  EXPECT_EQ(plot, outcome + 1);
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 12, 8, 25), "Il pendolo \x8a stabilizzato");
}

TEST(Laboratory, NoRecordsWithNoRecordsAndTheGameIsUntouched) {
  ProgramRun run;
  ASSERT_EQ(run.Run(kDesignAndTrial, "15:04:22", "--lab --no-records"), 0) << run.folder.Read("stderr.txt");
  EXPECT_TRUE(Records(run).empty());
  // The ranking file is as the data folder has it: the laboratory never touches it.
  ProgramRun fresh;
  EXPECT_EQ(run.folder.Read("classgio"), fresh.folder.Read("classgio"));
}

TEST(Laboratory, KeysThatRunOutAndACommandLineThatMixesItWithARecordCommand) {
  ProgramRun run;
  EXPECT_EQ(run.Run("1{Enter}\n", "15:04:22", "--lab"), 3);
  EXPECT_EQ(run.Command("--lab --verify x.csv"), 2);
  EXPECT_NE(run.folder.Read("stderr.txt").find("--lab non va con --replay, --verify o --plot"), std::string::npos);
  EXPECT_EQ(run.Command("--help"), 0);
  EXPECT_NE(run.folder.Read("stdout.txt").find("--lab "), std::string::npos);
}

TEST(Laboratory, TheTrainingGameAndTheLawsTrialAreReviewedFromTheirRecords) {
  ProgramRun run;
  // Allenamento on the game's model from its start, nothing pushed: the fall at the 12th check.
  // Then "Rivedi una partita": the newest (the training) plotted; then the end.
  const std::string keys = "5{Enter}\n" + Repeat("{Enter}", 3) + Repeat("0{Enter}", 11) + "x\nx\n" +
                           "7{Enter}\n1{Enter}\nx\nM{Enter}\n0{Enter}\n";
  ASSERT_EQ(run.Run(keys, "15:04:22", "--lab"), 0) << run.folder.Read("stderr.txt");
  const std::vector<std::string> names = Records(run);
  ASSERT_EQ(names.size(), 1u);
  const std::string record = run.folder.Read("partite/" + names[0]);
  EXPECT_NE(record.find("# esito,caduto,asta1\n# centesimi,60\n"), std::string::npos);
  EXPECT_NE(record.find(",0\n"), std::string::npos);  // the texts typed
  ASSERT_EQ(run.Command("--verify 'partite/" + names[0] + "'"), 0) << run.folder.Read("stdout.txt");
  bool plotted = false;
  for (int n = 1; n <= run.ScreenCount(); ++n) {
    const pc::Screen screen = run.ScreenAt(n);
    plotted =
        plotted || (screen.mode() == pc::ScreenMode::Graphics && GraphicsTextAt(screen, 24, 4, 13) == "forza battuta");
  }
  EXPECT_TRUE(plotted);
}

// The observer's page: a Kalman filter refused without measurement noise, then the default
// Kalman filter (1 mm, 0.1 degrees, weight 0.1, seed 1) designed, its loop shown, the lesson's law
// tried on its estimate from the game's start; its record verified from its seed.
TEST(Laboratory, TheLawOnAKalmanFiltersEstimateIsShownKeptAndVerified) {
  ProgramRun run;
  const std::string refused =
      "10{Enter}\n2{Enter}\n0{Enter}\n" + Repeat("{Enter}", 4) + "3{Enter}\n{Enter}\nM{Enter}\n";
  const std::string kalman = "10{Enter}\n2{Enter}\n" + Repeat("{Enter}", 5) + "3{Enter}\n{Enter}\nx\n1{Enter}\n" +
                             Repeat("{Enter}", 7) + "x\nx\n0{Enter}\n";
  ASSERT_EQ(run.Run(refused + kalman, "15:04:22", "--lab"), 0) << run.folder.Read("stderr.txt");
  const std::vector<std::string> names = Records(run);
  ASSERT_EQ(names.size(), 1u);
  const std::string record = run.folder.Read("partite/" + names[0]);
  EXPECT_NE(record.find("# osservatore,kalman,0.1\n"), std::string::npos) << record.substr(0, 1200);
  EXPECT_NE(record.find("# rumore,0.001,0.1,0.1\n# disturbo,0\n# seme,1\n# esito,stabilizzato\n# centesimi,5110\n"),
            std::string::npos);
  ASSERT_EQ(run.Command("--verify 'partite/" + names[0] + "'"), 0) << run.folder.Read("stdout.txt");
  int refusal = 0, gains = 0, loop = 0, outcome = 0, plot = 0;
  for (int n = 1; n <= run.ScreenCount(); ++n) {
    const pc::Screen screen = run.ScreenAt(n);
    if (screen.mode() == pc::ScreenMode::Graphics) {
      if (GraphicsTextAt(screen, 24, 24, 5) == "stima") plot = n;
      continue;
    }
    if (TextOf(screen, 23, 1, 22) == "rumore di misura nullo") refusal = n;
    if (TextOf(screen, 3, 2, 10) == "Guadagni M") gains = n;
    if (TextOf(screen, 17, 2, 14) == "12 autovalori,") loop = n;
    if (TextOf(screen, 1, 12, 17) == "ESITO DELLA CORSA") outcome = n;
  }
  ASSERT_GT(refusal, 0);
  ASSERT_GT(gains, refusal);
  // M's first row: the cart's position corrected by 0.511 of its own measurement's difference.
  EXPECT_EQ(TextOf(run.ScreenAt(gains), 6, 2, 33), "x1^    +0.511    -0.023    +0.002");
  ASSERT_GT(loop, gains);
  // The whole loop's twelve eigenvalues are the law's and the filter's, to rounding.
  const std::string miss = TextOf(run.ScreenAt(loop), 18, 2, 30);
  EXPECT_EQ(miss.substr(0, 23), "dalle due parti al pi\x97 ") << miss;
  EXPECT_NE(miss.find("e-"), std::string::npos) << miss;
  EXPECT_EQ(TextOf(run.ScreenAt(loop), 19, 2, 18), "il ciclo \x8a stabile");
  ASSERT_GT(outcome, loop);
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 11, 2, 29), "Stima: Kalman, seme 1        ");
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 12, 2, 27), "Rumore 1 mm, 0.1\xf8, 0.1\xf8    ");
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 15, 4, 33), "a t = 51.05 s, al 1022\xf8 controllo");
  EXPECT_EQ(plot, outcome + 1);
}

// A pendulum other than the design's: sphere 2 heavier by 1.3, the lesson's law tried on it
// from the game's start (stabilised at the 70th check), then the map of rod 1's length and
// sphere 2's mass over 0.5 to 1.5 each, the design's pendulum marked.
TEST(Laboratory, TheLawOnAHeavierSphereAndTheMapOfRobustness) {
  ProgramRun run;
  const std::string keys = "11{Enter}\n" + Repeat("{Enter}", 4) + "1.3{Enter}\n1{Enter}\n" + Repeat("{Enter}", 7) +
                           "x\nx\n11{Enter}\n" + Repeat("{Enter}", 5) + "2{Enter}\n" + Repeat("{Enter}", 6) +
                           "{Right}\n{Enter}\nx\nM\n0{Enter}\n";
  ASSERT_EQ(run.Run(keys, "15:04:22", "--lab"), 0) << run.folder.Read("stderr.txt");
  // The trial's record and the one of the map's cell right of the design's, run again.
  const std::vector<std::string> names = Records(run);
  ASSERT_EQ(names.size(), 2u);
  std::string record = run.folder.Read("partite/" + names[0]), cell = run.folder.Read("partite/" + names[1]);
  if (record.find("# massa2,1.3\n") == std::string::npos) std::swap(record, cell);
  EXPECT_NE(record.find("# massa2,1.3\n"), std::string::npos) << record.substr(0, 800);
  // Rod 1's length at the centre of column 33 of 64 over 0.5 to 1.5, sphere 2's of row 24 of 48.
  EXPECT_NE(cell.find("# lunghezza1,1.0234375\n"), std::string::npos) << cell.substr(0, 800);
  EXPECT_NE(cell.find("# massa2,1.0104166\n"), std::string::npos) << cell.substr(0, 800);
  for (const std::string& name : names) {
    EXPECT_EQ(run.Command("--verify 'partite/" + name + "'"), 0) << run.folder.Read("stdout.txt");
  }
  EXPECT_NE(record.find("# progetto,9.8,1,1,1,1,1\n"), std::string::npos);
  EXPECT_NE(record.find("# esito,stabilizzato\n# centesimi,350\n"), std::string::npos);
  ASSERT_EQ(run.Command("--verify 'partite/" + names[0] + "'"), 0) << run.folder.Read("stdout.txt");
  int outcome = 0, map = 0;
  for (int n = 1; n <= run.ScreenCount(); ++n) {
    const pc::Screen screen = run.ScreenAt(n);
    // The first outcome, the trial's; the first map, before a cell is picked.
    if (outcome == 0 && screen.mode() == pc::ScreenMode::Text && TextOf(screen, 1, 12, 17) == "ESITO DELLA CORSA") {
      outcome = n;
    }
    if (map == 0 && screen.mode() == pc::ScreenMode::Graphics && GraphicsTextAt(screen, 1, 1, 10) == "fattore m2") {
      map = n;
    }
  }
  ASSERT_GT(outcome, 0);
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 12, 2, 39), "Progetto 1     1     1     1     1     ");
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 13, 2, 39), "Pendolo  1     1     1     1     1.3   ");
  EXPECT_EQ(TextOf(run.ScreenAt(outcome), 16, 6, 30), "a t = 3.45 s, al 70\xf8 controllo");
  ASSERT_GT(map, outcome);
  const pc::Screen shown = run.ScreenAt(map);
  EXPECT_EQ(GraphicsTextAt(shown, 23, 1, 35), "stabilizzato in 960 celle su 3072  ");
  EXPECT_EQ(GraphicsTextAt(shown, 24, 1, 38), "l1 x1.01 m2 x1.01: stabilizzato al 60\xf8");
  // The design's pendulum, rod 1 x1 and sphere 2 x1, is the middle of the map: its cross is
  // black on the cyan of a stabilised cell.
  const int x = 48 + 32 * 4 + 2, y = 12 + (48 - 1 - 24) * 3 + 1;
  EXPECT_EQ(shown.Pixel(x, y), 0);
  EXPECT_EQ(shown.Pixel(x + 3, y + 3), 1);
}

}  // namespace
}  // namespace app
