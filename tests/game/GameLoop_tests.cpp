// The game loop played through the headless frontend with keys as a player types them: points,
// places, the saved file, the end questions and their answers, and the ranking reset.
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/GameLoop.h"
#include "game/Ranking.h"
#include "game/Resources.h"
#include "platform/Errors.h"
#include "tests/support/LockProbe.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::LockIsFree;
using testing_support::TempFolder;

const std::string kEmptyLine = "\"       \",0\r\n";
const std::string kNo = "n{Enter}\n";
// The key that ends the ranking display, or the out-of-ranking message, after a game.
const std::string kKey = "x\n";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The forces of a game in which the player types 0 at every check: the pendulum falls at the
// twelfth check, after 0.6 s.
const std::string kZeroForces = Repeat("0{Enter}\n", 11);

std::string Named(const std::string& name) { return name + "{Enter}\n"; }

// The headless frontend with a hand in the folder, as another program sharing it would have:
// what the test does as each screen file is written (a key line is about to be typed, the
// program waits).
class MeddlingFrontend : public pc::headless::HeadlessFrontend {
 public:
  void PumpKeys(const pc::Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::PumpKeys(screen, keyboard);
    After(before);
  }
  void IdlePoll(bool waiting, const pc::Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::IdlePoll(waiting, screen, keyboard);
    After(before);
  }
  std::function<void(int screen)> atScreen;

 private:
  void After(int before) {
    for (int screen = before + 1; atScreen && screen <= screensWritten(); ++screen) atScreen(screen);
  }
};

// The folder, with what the test does each time a file has been replaced.
class MeddlingStore : public pc::posix::PosixFileStore {
 public:
  using PosixFileStore::PosixFileStore;
  void Replace(const std::string& name, std::string_view bytes) override {
    PosixFileStore::Replace(name, bytes);
    if (atReplaced) atReplaced(name);
  }
  std::function<void(const std::string& name)> atReplaced;
};

// A run of the game loop, from the first name entry to the end of the program, on a headless
// machine whose folder holds the ranking file and the game's pictures.
struct Session {
  explicit Session(const std::string& rankingText = Repeat(kEmptyLine, 20)) {
    for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
      if (entry.path().filename() != "classgio") {
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
      }
    }
    folder.Write("classgio", rankingText);
  }

  // Plays the keys of script; returns the program's exit status.
  int Play(const std::string& script) {
    pc::headless::Options options;
    std::string error;
    auto lines = pc::headless::ParseKeyScript(script, &error);
    EXPECT_TRUE(lines) << error;
    options.script = lines.value_or(std::vector<pc::headless::ScriptLine>{});
    options.screensFolder = (folder / "screens").string();
    options.soundLogPath = (folder / "sound.log").string();
    MeddlingFrontend frontend;
    frontend.atScreen = atScreen;
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    MeddlingStore machineFiles{folder.path()};
    machineFiles.atReplaced = atReplaced;
    pc::Pc machine(frontend, machineFiles);
    Game game(machine);
    // As the start-up leaves it: the sprites and the table read, the model set, the rules
    // page's colours.
    LoadSprites(game);
    game.rankingFileName = "classgio";
    ReadRanking(game);
    app::SetInitialModelState(game.record);
    game.record.runMode = core::RunMode::Game;
    machine.SetTextColours(3, 0, 0);
    machine.SetWidth(40);
    int status = -1;
    try {
      app::StartNewPlayer(game);
    } catch (const pc::ProgramEnd& end) {
      status = end.exitStatus;
    } catch (const pc::PlatformError& error) {
      status = 1;
      report = error.what();
    }
    frontend.Finish(machine.screen());
    ranking = game.ranking;
    return status;
  }

  // Screen memory as it was when key line number (from 1) was about to be typed; the screen
  // after the last line is the end of the program.
  std::string Screen(int line) const {
    char name[32];
    std::snprintf(name, sizeof name, "screens/%04d.bin", line);
    return folder.Read(name);
  }
  std::string File() const { return folder.Read("classgio"); }

  TempFolder folder;
  RankingTable ranking;
  std::string report;  // the error report that ended the program, if one did
  std::function<void(int screen)> atScreen;
  std::function<void(const std::string& name)> atReplaced;
};

// Text and attributes of a 40-column text screen's memory.
std::string Text(const std::string& memory, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += memory.at(static_cast<std::size_t>(((row - 1) * 40 + column - 1 + i) * 2));
  return text;
}
std::uint8_t Attribute(const std::string& memory, int row, int column) {
  return static_cast<std::uint8_t>(memory.at(static_cast<std::size_t>(((row - 1) * 40 + column - 1) * 2 + 1)));
}

TEST(GamePoints, AreNineThousandLessTheTimeWhenStabilisedAndTheTimeOtherwise) {
  struct PointsCase {
    int stabilisedFlag;
    int hundredthsCount;
    float points;
  };
  const PointsCase cases[] = {
      {1, 350, 8650}, {0, 350, 350}, {1, 9000, 0}, {1, 9005, -5}, {0, 16005, 16005}, {0, 60, 60},
  };
  for (const PointsCase& c : cases) {
    core::SimulationRecord record;
    record.stabilisedFlag = c.stabilisedFlag;
    record.hundredthsCount = c.hundredthsCount;
    EXPECT_EQ(GamePoints(record), c.points) << c.stabilisedFlag << " " << c.hundredthsCount;
  }
}

TEST(IsYes, OnlyTheOneLetterAnswersSAndsMeanYes) {
  EXPECT_TRUE(IsYes("S"));
  EXPECT_TRUE(IsYes("s"));
  for (const char* answer : {"", "SI", "Si", "si", "ss", " S", "S ", "n", "N", "Y", "1"}) {
    EXPECT_FALSE(IsYes(answer)) << '"' << answer << '"';
  }
}

TEST(GameLoop, AFirstGameOnAResetTableScoresSixtyAtPlaceOneAndRewritesTheFile) {
  Session s;
  ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(kNo, 4)), 0);
  EXPECT_EQ(s.File(), "\"Anna\",60\r\n" + Repeat(kEmptyLine, 19));
  EXPECT_EQ(s.ranking[1].name, "Anna");

  // The ranking display as the key that ends it is about to be typed (key line 13).
  const std::string table = s.Screen(13);
  ASSERT_EQ(table.size(), 2000u);
  EXPECT_EQ(Text(table, 4, 1, 21), "  1            Anna  ");
  EXPECT_EQ(Attribute(table, 4, 2), 0x24);
  EXPECT_EQ(s.ranking[1].points, 60.0f);

  // The questions, in green on black, as the reset answer is about to be typed (key line 17).
  const std::string questions = s.Screen(17);
  ASSERT_EQ(questions.size(), 2000u);
  EXPECT_EQ(Text(questions, 10, 8, 26), "Giochi ancora     ?(S/N)n ");
  EXPECT_EQ(Text(questions, 12, 8, 26), "Un altro giocatore?(S/N)n ");
  EXPECT_EQ(Text(questions, 14, 8, 26), "Vedi la lezione   ?(S/N)n ");
  EXPECT_EQ(Text(questions, 16, 3, 35), "Riinizializzo la classifica? (S/N) ");
  EXPECT_EQ(Text(questions, 10, 1, 7) + Text(questions, 11, 1, 40) + Text(questions, 16, 1, 2), std::string(49, ' '));
  EXPECT_EQ(Attribute(questions, 10, 8), 0x02);
  EXPECT_EQ(Attribute(questions, 16, 3), 0x02);
  EXPECT_EQ(Attribute(questions, 1, 1), 0x02);

  // The program ends on the 80-column text screen, cleared.
  const std::string end = s.Screen(18);
  ASSERT_EQ(end.size(), 4000u);
  for (std::size_t i = 0; i < end.size(); i += 2) ASSERT_EQ(end[i], ' ') << i;
}

TEST(GameLoop, AYesToTheFirstQuestionPlaysAgainUnderTheSameName) {
  Session s;
  ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + "S{Enter}\n" + kZeroForces + kKey + Repeat(kNo, 4)), 0);
  // The second result, equal to the first, stands directly below it.
  EXPECT_EQ(s.File(), "\"Anna\",60\r\n\"Anna\",60\r\n" + Repeat(kEmptyLine, 18));
}

TEST(GameLoop, KeysTypedAheadEndTheRankingDisplayAndBeginTheFirstAnswer) {
  Session s;
  // The first key typed ahead ends the wait of the ranking display, the rest answer.
  const std::string lastForceAndAnswer = "0{Enter}xS{Enter}\n";
  const std::string forces = Repeat("0{Enter}\n", 10) + lastForceAndAnswer;
  ASSERT_EQ(s.Play(Named("Anna") + forces + kZeroForces + kKey + Repeat(kNo, 4)), 0);
  EXPECT_EQ(s.ranking[2].name, "Anna");
}

TEST(GameLoop, AYesToTheSecondQuestionAsksForANewNameOnACleanScreen) {
  Session s;
  ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + kNo + "s{Enter}\n" + Named("Bruno") + kZeroForces + kKey +
                   Repeat(kNo, 4)),
            0);
  EXPECT_EQ(s.File(), "\"Anna\",60\r\n\"Bruno\",60\r\n" + Repeat(kEmptyLine, 18));

  // As "Bruno" is about to be typed (key line 16): the name entry alone, in cyan on black.
  const std::string entry = s.Screen(16);
  ASSERT_EQ(entry.size(), 2000u);
  EXPECT_EQ(Text(entry, 23, 1, 34), "Inserisci il tuo nome: __________ ");
  EXPECT_EQ(Attribute(entry, 23, 1), 0x03);
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(Text(entry, row, 1, 40), std::string(40, ' ')) << row;
}

TEST(GameLoop, AnswersOtherThanSOrsAreNo) {
  for (const char* answer : {"SI", "", "n", "Si", " s", "ss", "N"}) {
    Session s;
    const std::string line = std::string(answer) + "{Enter}\n";
    ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(line, 4)), 0) << '"' << answer << '"';
    // One game only, and the file as that game saved it.
    EXPECT_EQ(s.File(), "\"Anna\",60\r\n" + Repeat(kEmptyLine, 19)) << '"' << answer << '"';
    EXPECT_EQ(Text(s.Screen(15), 10, 8, 24 + static_cast<int>(std::strlen(answer)) + 1),
              std::string("Giochi ancora     ?(S/N)") + answer + " ");
  }
}

TEST(GameLoop, AYesToTheResetQuestionRewritesTheFileWithTwentyEmptyLines) {
  for (const char* yes : {"S", "s"}) {
    Session s("\"Zeno\",500\r\n" + Repeat(kEmptyLine, 19));
    ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(kNo, 3) + yes + "{Enter}\n"), 0);
    EXPECT_EQ(s.File(), Repeat(kEmptyLine, 20));
    // The table in memory is not touched: the program ends right after.
    EXPECT_EQ(s.ranking[1].name, "Zeno");
    EXPECT_EQ(s.ranking[2].name, "Anna");
  }
}

TEST(GameLoop, PlacesOneToThreeGetThePodiumAndTheOthersGoStraightToTheTable) {
  for (int better = 0; better <= 4; ++better) {
    Session s(Repeat("\"Max\",500\r\n", better) + Repeat(kEmptyLine, 20 - better));
    ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(kNo, 4)), 0);
    const int place = better + 1;
    // The fanfare, 17 notes and 2 rests in the background, sounds only with the podium.
    const std::string log = s.folder.Read("sound.log");
    int background = 0;
    for (std::size_t at = log.find(" bg\n"); at != std::string::npos; at = log.find(" bg\n", at + 1)) ++background;
    EXPECT_EQ(background, place <= 3 ? 19 : 0) << "place " << place;
    // The table waits for its key with the player's place marked.
    const std::string table = s.Screen(13);
    ASSERT_EQ(table.size(), 2000u);
    EXPECT_EQ(Text(table, place + 3, 16, 4), "Anna") << "place " << place;
    EXPECT_EQ(Attribute(table, place + 3, 3), 0x24) << "place " << place;
  }
}

TEST(GameLoop, AResultOutOfTheRankingLeavesTheFileAsItWas) {
  const std::string full = Repeat("Max,100\n", 20);  // a layout the program never writes
  Session s(full);
  ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(kNo, 4)), 0);
  EXPECT_EQ(s.File(), full);
  // The message as the key that ends it is about to be typed (key line 13).
  const std::string message = s.Screen(13);
  ASSERT_EQ(message.size(), 4000u);
  std::string row15;
  for (int column = 27; column <= 50; ++column) row15 += message[2 * (14 * 80 + column - 1)];
  EXPECT_EQ(row15, "    SEI FUORI CLASSIFICA");
  for (int place = 1; place <= kRankingPlaces; ++place) EXPECT_EQ(s.ranking[place].name, "Max");
}

// Another copy of the game shares the folder: the screens and the file take in what it saved.
// Key line 8 is a force prompt of the run, 13 the ranking display's wait.
constexpr int kDuringTheRun = 8;
constexpr int kDuringTheRankingDisplay = 13;

TEST(GameLoop, TheEndOfAGameTakesItsPlaceInTheFileAsItIsNow) {
  Session s;
  s.atScreen = [&](int screen) {
    if (screen == kDuringTheRun) s.folder.Write("classgio", "\"Zeno\",500\r\n" + Repeat(kEmptyLine, 19));
  };
  ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(kNo, 4)), 0) << s.report;
  const std::string table = s.Screen(kDuringTheRankingDisplay);
  ASSERT_EQ(table.size(), 2000u);
  EXPECT_EQ(Text(table, 4, 1, 21), "  1            Zeno  ");
  EXPECT_EQ(Text(table, 5, 1, 21), "  2            Anna  ");
  EXPECT_EQ(Attribute(table, 5, 3), 0x24);  // the player's place
  EXPECT_EQ(Attribute(table, 4, 3), 0x1F);
  EXPECT_EQ(s.File(), "\"Zeno\",500\r\n\"Anna\",60\r\n" + Repeat(kEmptyLine, 18));
}

TEST(GameLoop, AResultSavedByAnotherCopyDuringTheRankingDisplayIsKept) {
  Session s;
  s.atScreen = [&](int screen) {
    if (screen == kDuringTheRankingDisplay) s.folder.Write("classgio", "\"Bruno\",8000\r\n" + Repeat(kEmptyLine, 19));
  };
  ASSERT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + "S{Enter}\n" + kZeroForces + kKey + Repeat(kNo, 4)), 0)
      << s.report;
  // The first game was shown at place 1 and saved below the result saved meanwhile; the second
  // game was placed in that table.
  EXPECT_EQ(Text(s.Screen(kDuringTheRankingDisplay), 4, 1, 21), "  1            Anna  ");
  EXPECT_EQ(s.File(), "\"Bruno\",8000\r\n\"Anna\",60\r\n\"Anna\",60\r\n" + Repeat(kEmptyLine, 17));
  EXPECT_EQ(s.ranking[1].name, "Bruno");
  EXPECT_EQ(s.ranking[3].name, "Anna");
}

TEST(GameLoop, TheLockIsHeldForEachWriteAloneNeverWhileTheProgramWaits) {
  Session s;
  int waits = 0;
  std::vector<std::string> replaced;
  s.atScreen = [&](int) {
    ++waits;
    EXPECT_TRUE(LockIsFree(s.folder / "classgio.lock")) << "at key line " << waits;
  };
  s.atReplaced = [&](const std::string& name) {
    replaced.push_back(name);
    EXPECT_FALSE(LockIsFree(s.folder / "classgio.lock"));
  };
  ASSERT_EQ(
      s.Play(Named("Anna") + kZeroForces + kKey + "S{Enter}\n" + kZeroForces + kKey + Repeat(kNo, 3) + "S{Enter}\n"), 0)
      << s.report;
  EXPECT_EQ(waits, 30);  // every key line
  // Two saves and the reset.
  EXPECT_EQ(replaced, (std::vector<std::string>{"classgio", "classgio", "classgio"}));
  EXPECT_TRUE(LockIsFree(s.folder / "classgio.lock"));
}

TEST(GameLoop, AFileMadeUnreadableDuringAGameIsTheErrorReportAndIsLeftAsItIs) {
  struct SpoilCase {
    const char* what;
    int screen;
    bool folder;  // a folder in the file's place, or else text that is not a ranking
    const char* report;
  };
  const SpoilCase cases[] = {
      {"a folder during the run", kDuringTheRun, true, "file \"classgio\": è una cartella, non un file"},
      {"text during the run", kDuringTheRun, false, "file \"classgio\": riga 1: \"abc\" non è un numero"},
      {"a folder during the ranking display", kDuringTheRankingDisplay, true,
       "file \"classgio\": è una cartella, non un file"},
      {"text during the ranking display", kDuringTheRankingDisplay, false,
       "file \"classgio\": riga 1: \"abc\" non è un numero"},
  };
  for (const SpoilCase& c : cases) {
    Session s;
    s.atScreen = [&](int screen) {
      if (screen != c.screen) return;
      if (c.folder) {
        std::filesystem::remove(s.folder / "classgio");
        std::filesystem::create_directory(s.folder / "classgio");
      } else {
        s.folder.Write("classgio", "\"Zeno\",abc\r\n");
      }
    };
    EXPECT_EQ(s.Play(Named("Anna") + kZeroForces + kKey + Repeat(kNo, 4)), 1) << c.what;
    EXPECT_EQ(s.report, c.report) << c.what;
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(s.folder / "classgio")) << c.what;
    } else {
      EXPECT_EQ(s.File(), "\"Zeno\",abc\r\n") << c.what;
    }
  }
}

}  // namespace
}  // namespace game
