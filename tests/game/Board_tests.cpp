// The class's board: the game's podium and ranking screens fed with the class's ranking.
#include <gtest/gtest.h>
#include <sstream>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Board.h"
#include "game/Ranking.h"
#include "platform/Errors.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::TextOf;

// The board on the headless frontend, with the game's pictures and the files the page writes.
struct Board {
  Board(const std::string& ranking, const std::string& place, const std::string& keys) {
    pc::headless::Options options;
    std::string error;
    options.script = pc::headless::ParseKeyScript(keys, &error).value();
    options.soundLogPath = (folder / "sound.log").string();
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    folder.Write(std::string(kBoardRankingName), ranking);
    folder.Write(std::string(kBoardPlaceName), place);
  }
  // Runs the board until the keys run out; the error report's message, if there was one.
  std::string Run() {
    try {
      RunBoard(game);
    } catch (const pc::ProgramEnd&) {
    } catch (const pc::PlatformError& error) {
      return error.what();
    }
    return "";
  }
  // The notes of the background music in the sound log.
  int BackgroundNotes() {
    frontend.Finish(pc.screen());
    std::istringstream log(folder.Read("sound.log"));
    double start = 0, duration = 0;
    int freqHz = 0, notes = 0;
    std::string mode;
    while (log >> start >> freqHz >> duration >> mode) notes += mode == "bg" && freqHz != pc::kSilentHz;
    return notes;
  }

  testing_support::TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore files{folder.path(), {PALINDRETO_DATA_DIR}};
  pc::Pc pc{frontend, files};
  Game game{pc};
};

std::string Ranking(const std::vector<RankingEntry>& entries) {
  RankingTable table = core::EmptyTable();
  for (std::size_t i = 0; i < entries.size(); ++i) table[i + 1] = entries[i];
  std::string text;
  for (int place = 1; place <= kRankingPlaces; ++place) text += RankingLine(table[place]);
  return text;
}

TEST(Board, AGameOnThePodiumGetsTheCeremonyThenTheTableWithItsPlace) {
  Board board(Ranking({{"Ada", 8705}, {"Andr\x82", 850}, {"Bruno", 60}}), "2\r\n", "");
  EXPECT_EQ(board.Run(), "");
  const pc::Screen& s = board.pc.screen();
  EXPECT_EQ(s.mode(), pc::ScreenMode::Text);
  EXPECT_EQ(TextOf(s, 1, 1, 37), "  Complimenti, ottima prestazione !!!");
  EXPECT_EQ(TextOf(s, 4, 1, 38), "  1   S        Ada                8705");
  EXPECT_EQ(TextOf(s, 5, 1, 38), "  2            Andr\x82               850");
  EXPECT_EQ(TextOf(s, 6, 1, 38), "  3            Bruno                60");
  EXPECT_EQ(s.AttributeAt(5, 3), 0x24) << "place 2 in red on green";
  EXPECT_EQ(s.AttributeAt(4, 3), 0x1F);
  EXPECT_EQ(board.BackgroundNotes(), 17) << "the podium's fanfare";
}

TEST(Board, AChangeWithoutANewGameShowsTheTableAloneAndNoCeremony) {
  struct Case {
    const char* place;
    int notes;
  };
  // Place 0: a game removed; place 5: a game that entered below the podium.
  const Case cases[] = {{"0\r\n", 0}, {"5\r\n", 0}};
  for (const Case& c : cases) {
    Board board(Ranking({{"Ada", 8705}}), c.place, "x");
    EXPECT_EQ(board.Run(), "") << c.place;
    const pc::Screen& s = board.pc.screen();
    EXPECT_EQ(TextOf(s, 4, 1, 38), "  1   S        Ada                8705") << c.place;
    EXPECT_EQ(s.AttributeAt(4, 3), 0x1F) << c.place;
    EXPECT_EQ(board.BackgroundNotes(), c.notes) << c.place;
  }
}

TEST(Board, APlaceOutOfTheTableIsTheErrorReportNamingTheFile) {
  for (const char* place : {"21\r\n", "-1\r\n", "1.5\r\n"}) {
    Board board(Ranking({}), place, "");
    EXPECT_EQ(board.Run(), "file \"posto\": il posto va da 0 a 20") << place;
  }
}

}  // namespace
}  // namespace game
