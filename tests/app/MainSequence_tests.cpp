// The start-up: the clock seed, the model's start values, and the whole program run headless.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "app/MainSequence.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Title.h"
#include "platform/Errors.h"
#include "tests/support/GameMachine.h"
#include "tests/support/TempFolder.h"
#include "texts/Texts.h"

namespace app {
namespace {

using testing_support::TempFolder;

TEST(SeedForTime, MultipliesTheRoundedMinutesBySumOfTheFields) {
  struct SeedCase {
    const char* time;
    int seed;
  };
  const SeedCase cases[] = {
      {"14:25:37", 5656}, {"23:59:59", 22272}, {"00:00:09", 0},
      {"17:00:05", 0},    {"00:00:10", 10},    {"12:30:00", 30 * 150},
  };
  for (const SeedCase& c : cases) EXPECT_EQ(SeedForTime(c.time), c.seed) << c.time;
}

TEST(SetInitialModelState, GivesTheRecordAndTheGainsTheirStartValues) {
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  ASSERT_TRUE(frontend.Open({}, &error));
  pc::posix::PosixFileStore machineFiles{};
  pc::Pc machine(frontend, machineFiles);
  game::Game game(machine);
  game.record.feedbackGains[2] = 5;
  game.record.runMode = core::RunMode::Lesson;
  SetInitialModelState(game.record);
  const core::SimulationRecord& r = game.record;
  EXPECT_EQ(r.gravity, 9.8f);
  EXPECT_EQ(r.length1 + r.length2 + r.cartMass + r.mass1 + r.mass2, 5.0f);
  EXPECT_EQ(r.initialAngle1, -5.0f);
  EXPECT_EQ(r.initialAngle2, 5.0f);
  EXPECT_EQ(r.initialPosition + r.initialVelocity + r.initialRate1 + r.initialRate2, 0.0f);
  const core::Vector6 gains = {0, -86, -102, 355, -72, -994, -263};
  EXPECT_EQ(core::kLessonGains, gains);
  EXPECT_EQ(r.feedbackGains, core::Vector6{});
  EXPECT_EQ(r.runMode, core::RunMode::Demo);
}

// Runs the program binary in a fresh folder; returns its exit status.
int RunProgram(const TempFolder& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.path().string() + "' && '" PALINDRETO_BINARY "' " + arguments +
                              " >stdout.txt 2>stderr.txt </dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The game's resource files, copied into a test's folder as the start command does; all of
// them but the one named by leaveOut.
void CopyData(const TempFolder& folder, const std::string& leaveOut = "") {
  for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
    if (entry.path().filename() == leaveOut) continue;
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
  }
}

// The introduction with its Demo fall, then one game: a name, 0 at each of the eleven checks
// before the fall, a key for the ranking, and no to the four end questions.
TEST(Program, RunsHeadlessToItsEndWithStatusZero) {
  TempFolder folder;
  CopyData(folder);
  // The first page, the Demo fall and the explanation come first.
  std::string keys = "a\nb\nc\nAnna{Enter}\n";
  for (int check = 0; check < 11; ++check) keys += "0{Enter}\n";
  keys += "x\n";
  for (int question = 0; question < 4; ++question) keys += "n{Enter}\n";
  folder.Write("game.keys", keys);
  EXPECT_EQ(RunProgram(folder, "--headless --time 14:25:37 --keys game.keys --screens screens --sound-log sound.log"),
            0);
  // The start-up tune's 118 tones; then each run: the scene's beep, eleven check tones, two
  // sweeps of 77 tones; the game adds the beep before each of its eleven forces, and its first
  // place the podium's fanfare of 17 notes and 2 rests.
  const std::string log = folder.Read("sound.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 118 + 2 * (1 + 11 + 154) + 11 + 19);
  const std::string firstLine = log.substr(0, log.find('\n'));
  EXPECT_EQ(firstLine, "1.000 495 164.835 fg");               // after the empty poll that lets the tune play
  EXPECT_EQ(folder.Read("screens/0001.bin").size(), 2000u);   // the first page
  EXPECT_EQ(folder.Read("screens/0002.bin").size(), 16384u);  // the Demo's last picture
  EXPECT_EQ(folder.Read("screens/0004.bin").size(), 2000u);   // the rules, at the name entry
  EXPECT_EQ(folder.Read("classgio").substr(0, 11), "\"Anna\",60\r\n");
}

TEST(Program, WithoutTheRankingFileStopsWithTheErrorReport) {
  TempFolder folder;
  CopyData(folder, "classgio");
  EXPECT_EQ(RunProgram(folder, "--headless --time 14:25:37 --sound-log sound.log"), 1);
  EXPECT_EQ(folder.Read("stderr.txt"), "palindreto: file \"classgio\": non esiste\n");
  EXPECT_EQ(folder.Read("sound.log"), "");  // before the tune
  EXPECT_FALSE(std::filesystem::exists(folder / "classgio"));
}

TEST(Program, WithoutASpriteFileStopsWithTheErrorReportUnderTheTitleBox) {
  TempFolder folder;
  CopyData(folder, "OMPOD2");
  EXPECT_EQ(RunProgram(folder, "--headless --time 14:25:37 --screens screens"), 1);
  EXPECT_EQ(folder.Read("stderr.txt"), "palindreto: file \"OMPOD2\": non esiste\n");
  const std::string shown = folder.Read("screens/0001.bin");
  ASSERT_EQ(shown.size(), 2000u);  // the 40-column title box
  std::string row9;
  for (int column = 9; column <= 31; ++column) row9 += shown[2 * (8 * 40 + column - 1)];
  EXPECT_EQ(row9, "\xB3    IL PALINDRETO    \xB3");
}

TEST(Program, ShowsTheTitlePictureWithItsCreditLineUntilTheTune) {
  TempFolder folder;
  CopyData(folder);
  // A key pressed at once is typed, and the screen written, when the program first polls the
  // keyboard, with the title picture on the screen; it skips the tune.
  folder.Write("keys.txt", "@0 x\n");
  RunProgram(folder, "--headless --time 14:25:37 --keys keys.txt --screens screens");
  const std::string shown = folder.Read("screens/0001.bin");
  const std::string picture = folder.Read("disgioco").substr(7);
  ASSERT_EQ(shown.size(), 4000u);
  ASSERT_EQ(picture.size(), 4000u);
  const std::string credit(texts::Text(texts::Msg::TitleCredit));
  for (int cell = 0; cell < 2000; ++cell) {
    const int row = cell / 80 + 1;
    const int column = cell % 80 + 1;
    const int creditIndex = column - 53;
    if (row == 24 && creditIndex >= 0 && creditIndex < static_cast<int>(credit.size())) {
      ASSERT_EQ(shown[2 * cell], credit[creditIndex]) << column;
      ASSERT_EQ(shown[2 * cell + 1], '\x70') << column;
    } else {
      ASSERT_EQ(shown.substr(2 * cell, 2), picture.substr(2 * cell, 2)) << "row " << row << " column " << column;
    }
  }
}

TEST(MainSequence, TheFirstPageWaitsOnceTheTuneAndItsLastGapHaveSounded) {
  // One key for the first page; the script ends at the wait after the Demo fall.
  testing_support::GameMachine m("k\n");
  CopyData(m.folder);
  int status = -1;
  try {
    MainSequence(m.game);
  } catch (const pc::ProgramEnd& end) {
    status = end.exitStatus;
  }
  EXPECT_EQ(status, 3);
  const std::vector<testing_support::LoggedTone> tones = m.Tones();
  ASSERT_GT(tones.size(), 118u);
  const testing_support::LoggedTone& lastGap = tones[117];
  EXPECT_EQ(lastGap.freqHz, pc::kSilentHz);
  const double tuneEndMs = lastGap.startMs + lastGap.durationMs;
  ASSERT_FALSE(m.frontend.typed.empty());
  const pc::Screen& page = m.frontend.typed[0].screen;
  EXPECT_EQ(testing_support::TextOf(page, 5, 1, 8), " Hai mai");
  // The page is typed on at the second empty poll of its wait, which begins after the gap.
  EXPECT_NEAR(m.frontend.typed[0].atMs, tuneEndMs + 2, 2e-3);  // the log keeps three decimals
  // The Demo run's first tone follows the key.
  EXPECT_GE(tones[118].startMs, m.frontend.typed[0].atMs);
}

TEST(Program, AWrongCommandLineGivesStatusTwo) {
  TempFolder folder;
  EXPECT_EQ(RunProgram(folder, "--headless --bogus"), 2);
  EXPECT_NE(folder.Read("stderr.txt").find("uso: palindreto"), std::string::npos);
  EXPECT_EQ(RunProgram(folder, "--headless --keys missing.txt"), 2);
  folder.Write("bad.keys", "{Nope}\n");
  EXPECT_EQ(RunProgram(folder, "--headless --keys bad.keys"), 2);
  EXPECT_NE(folder.Read("stderr.txt").find("riga 1: nome di tasto sconosciuto"), std::string::npos);
}

}  // namespace
}  // namespace app
