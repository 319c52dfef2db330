// The ranking: places and insertion, the file's exact bytes, the tolerant reader and its error
// reports, and saves that never leave a damaged file behind.
#include "game/Ranking.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/Errors.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::TempFolder;

const std::string kEmptyLine = "\"       \",0\r\n";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

RankingTable EmptyTable() {
  RankingTable table;
  table.fill(EmptyEntry());
  return table;
}

// A table of points 200, 190, ... 10 under the names P1 to P20.
RankingTable DescendingTable() {
  RankingTable table;
  for (int place = 1; place <= kRankingPlaces; ++place) {
    table[place] = RankingEntry{"P" + std::to_string(place), static_cast<float>(210 - 10 * place)};
  }
  return table;
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const pc::PlatformError& error) {
    return error.what();
  }
  return "";
}

void ExpectSameTable(const RankingTable& actual, const RankingTable& expected) {
  for (int place = 1; place <= kRankingPlaces; ++place) {
    EXPECT_EQ(actual[place].name, expected[place].name) << "place " << place;
    EXPECT_EQ(actual[place].points, expected[place].points) << "place " << place;
  }
}

// A game on a headless machine whose files live in a fresh folder.
struct GameInFolder {
  GameInFolder() {
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
    game.rankingFileName = "classgio";
  }
  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::Pc machine{frontend, folder.path()};
  Game game{machine};
};

TEST(FindPlace, GivesTheFirstPlaceWithFewerPoints) {
  struct PlaceCase {
    const char* what;
    RankingTable table;
    float points;
    std::optional<int> place;
  };
  const PlaceCase cases[] = {
      {"a positive result on a reset table", EmptyTable(), 5, 1},
      {"0 on a reset table", EmptyTable(), 0, std::nullopt},
      {"a negative result on a reset table", EmptyTable(), -45, std::nullopt},
      {"above the best", DescendingTable(), 8650, 1},
      {"equal to the best lands below it", DescendingTable(), 200, 2},
      {"between two entries", DescendingTable(), 155, 6},
      {"above the last", DescendingTable(), 15, 20},
      {"equal to the last is out", DescendingTable(), 10, std::nullopt},
      {"below the last is out", DescendingTable(), 5, std::nullopt},
  };
  for (const PlaceCase& c : cases) EXPECT_EQ(FindPlace(c.table, c.points), c.place) << c.what;
}

TEST(InsertEntry, AtPlaceOneMovesEveryEntryDownAndDropsTheLast) {
  RankingTable table = DescendingTable();
  InsertEntry(table, 1, "Anna", 8650);
  EXPECT_EQ(table[1].name, "Anna");
  EXPECT_EQ(table[1].points, 8650.0f);
  for (int place = 2; place <= kRankingPlaces; ++place) {
    EXPECT_EQ(table[place].name, "P" + std::to_string(place - 1));
  }
}

TEST(InsertEntry, AtPlaceTwentyReplacesTheLastAlone) {
  RankingTable table = DescendingTable();
  InsertEntry(table, 20, "Zoe", 15);
  const RankingTable before = DescendingTable();
  for (int place = 1; place < kRankingPlaces; ++place) EXPECT_EQ(table[place].name, before[place].name);
  EXPECT_EQ(table[20].name, "Zoe");
  EXPECT_EQ(table[20].points, 15.0f);
}

TEST(InsertEntry, TheSameResultTwiceStandsTwiceTheSecondBelowTheFirst) {
  RankingTable table = DescendingTable();
  for (int game = 0; game < 2; ++game) {
    const std::optional<int> place = FindPlace(table, 155);
    ASSERT_TRUE(place);
    InsertEntry(table, *place, game == 0 ? "Bea" : "bea", 155);
  }
  EXPECT_EQ(table[5].name, "P5");
  EXPECT_EQ(table[6].name, "Bea");
  EXPECT_EQ(table[7].name, "bea");
  EXPECT_EQ(table[8].name, "P6");
}

TEST(RankingLine, QuotesTheNameAndWritesWholePointsWithCrLf) {
  EXPECT_EQ(RankingLine(EmptyEntry()), kEmptyLine);
  EXPECT_EQ(RankingLine({"Anna", 845}), "\"Anna\",845\r\n");
  EXPECT_EQ(RankingLine({"Bruno", -45}), "\"Bruno\",-45\r\n");
  EXPECT_EQ(RankingLine({"Carla", 16000}), "\"Carla\",16000\r\n");
  EXPECT_EQ(RankingLine({"Dino", -0.0f}), "\"Dino\",0\r\n");
  // Only a hand-edited file has a fraction; it is kept exactly.
  EXPECT_EQ(RankingLine({"Ezio", 12.5f}), "\"Ezio\",12.5\r\n");
  EXPECT_EQ(RankingLine({"Fabio", 0.1f}), "\"Fabio\",0.1\r\n");  // the fewest decimals that read back
}

TEST(ResetRankingFile, WritesTwentyEmptyLinesAndLeavesTheTableAlone) {
  GameInFolder g;
  g.folder.Write("classgio", "old");
  g.game.ranking = DescendingTable();
  ResetRankingFile(g.game);
  EXPECT_EQ(g.folder.Read("classgio"), Repeat(kEmptyLine, 20));
  ExpectSameTable(g.game.ranking, DescendingTable());
}

TEST(ResetRankingFile, WritesWhatTheProgramShipsWith) {
  GameInFolder g;
  ResetRankingFile(g.game);
  std::ifstream shipped(PALINDRETO_DATA_DIR "/classgio", std::ios::binary);
  ASSERT_TRUE(shipped);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()),
            g.folder.Read("classgio"));
}

TEST(SaveRanking, ThenReadRankingGivesTheSameTableForEveryAcceptedCharacter) {
  GameInFolder g;
  // Every character a name may hold: the letters and the accented letters of code page 437.
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += c;
  for (char c = 'a'; c <= 'z'; ++c) all += c;
  all += "\x82\x85\x8A\x8D\xA0\xA1\xA2\xA3";
  RankingTable table = EmptyTable();  // the empty entries' seven blanks must survive too
  for (std::size_t i = 0; i < all.size(); i += 10) {
    InsertEntry(table, 1, all.substr(i, 10), static_cast<float>(100 + i * 5));
  }
  InsertEntry(table, 9, "Neg", -45);
  g.game.ranking = table;
  SaveRanking(g.game);
  g.game.ranking = {};
  ReadRanking(g.game);
  ExpectSameTable(g.game.ranking, table);
  EXPECT_EQ(g.game.ranking[20].name, "       ");
}

TEST(ReadRanking, AcceptsTheLayoutsAUserWouldWriteByHand) {
  const std::string rest = Repeat(kEmptyLine, 19);
  struct LayoutCase {
    const char* what;
    std::string text;
    const char* firstName;
    float firstPoints;
  };
  const LayoutCase cases[] = {
      {"as the program writes it", "\"Anna\",845\r\n" + rest, "Anna", 845},
      {"with an end-of-file mark", "\"Anna\",845\r\n" + rest + "\x1A", "Anna", 845},
      {"with junk after the mark", "\"Anna\",845\r\n" + rest + "\x1Ajunk", "Anna", 845},
      {"with LF-only line ends", "\"Anna\",845\n" + Repeat("\"       \",0\n", 19), "Anna", 845},
      {"with blanks and tabs around the fields", "  \"Anna\" ,\t 845  \r\n" + rest, "Anna", 845},
      {"with an unquoted name", "Anna,845\r\n" + rest, "Anna", 845},
      {"with an unquoted name between blanks", "   Anna   ,   -45\r\n" + rest, "Anna", -45},
      {"with blank lines", "\r\n\r\n\"Anna\",845\r\n\n" + rest, "Anna", 845},
      {"without a line end at the end", "\"Anna\",845\r\n" + Repeat(kEmptyLine, 18) + "\"       \",0", "Anna", 845},
      {"with more than twenty lines", "\"Anna\",845\r\n" + rest + "not, a ranking line\r\n", "Anna", 845},
      {"with a blank inside a quoted name", "\" Anna B \",845\r\n" + rest, " Anna B ", 845},
  };
  for (const LayoutCase& c : cases) {
    GameInFolder g;
    g.folder.Write("classgio", c.text);
    ReadRanking(g.game);
    EXPECT_EQ(g.game.ranking[1].name, c.firstName) << c.what;
    EXPECT_EQ(g.game.ranking[1].points, c.firstPoints) << c.what;
    EXPECT_EQ(g.game.ranking[20].name, "       ") << c.what;
    EXPECT_EQ(g.game.ranking[20].points, 0.0f) << c.what;
  }
}

TEST(ReadRanking, ABadFileIsReportedWithItsNameAndLineAndChangesNothing) {
  const std::string line = kEmptyLine;
  struct BadCase {
    const char* what;
    std::string text;
    const char* report;  // the whole report after the file's name
  };
  const BadCase cases[] = {
      {"an empty file", "", "riga 1: il file finisce dopo 0 righe di classifica, ne servono 20"},
      {"nineteen lines", Repeat(line, 19), "riga 20: il file finisce dopo 19 righe di classifica, ne servono 20"},
      {"nineteen lines and the mark", Repeat(line, 19) + "\x1A" + line,
       "riga 20: il file finisce dopo 19 righe di classifica, ne servono 20"},
      {"points that are not a number", Repeat(line, 6) + "\"Anna\",abc\r\n" + Repeat(line, 13),
       "riga 7: \"abc\" non è un numero"},
      {"points with a word after them", Repeat(line, 2) + "\"Anna\",12x\r\n" + Repeat(line, 17),
       "riga 3: \"12x\" non è un numero"},
      {"empty points", "\"Anna\",\r\n" + Repeat(line, 19), "riga 1: manca il punteggio dopo il nome"},
      {"a name alone on its line", Repeat(line, 4) + "\"Anna\"\r\n" + Repeat(line, 15),
       "riga 5: manca il punteggio dopo il nome"},
      {"points on the line below the name", "Anna\r\n845\r\n" + Repeat(line, 19),
       "riga 1: manca il punteggio dopo il nome"},
      {"a quote left open", "\"Anna,845\r\n" + Repeat(line, 19), "riga 1: manca il punteggio dopo il nome"},
      {"two entries on one line", "\"Anna\",845,\"Bruno\",5\r\n" + Repeat(line, 19),
       "riga 1: testo in più dopo il punteggio"},
      {"a quote inside an unquoted name", "An\"na,845\r\n" + Repeat(line, 19),
       "riga 1: un doppio apice dentro il nome"},
  };
  for (const BadCase& c : cases) {
    GameInFolder g;
    g.folder.Write("classgio", c.text);
    g.game.ranking = DescendingTable();
    EXPECT_EQ(ErrorOf([&] { ReadRanking(g.game); }), std::string("file \"classgio\": ") + c.report) << c.what;
    EXPECT_EQ(g.folder.Read("classgio"), c.text) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(g.folder.path()), {}), 1) << c.what;
    ExpectSameTable(g.game.ranking, DescendingTable());
  }
}

TEST(ReadRanking, AMissingFileIsReported) {
  GameInFolder g;
  EXPECT_EQ(ErrorOf([&] { ReadRanking(g.game); }), "file \"classgio\": non esiste");
  EXPECT_FALSE(std::filesystem::exists(g.folder / "classgio"));
}

// A file that cannot be written: its temporary text goes to a device that is always full.
TEST(SaveRanking, AFailedWriteLeavesTheOldFileByteForByteAndNoTemporaryFile) {
  const std::string old = "\"Anna\",845\r\n" + Repeat(kEmptyLine, 19);
  const std::function<void(Game&)> writers[] = {SaveRanking, ResetRankingFile};
  for (const auto& write : writers) {
    GameInFolder g;
    g.folder.Write("classgio", old);
    std::filesystem::create_symlink("/dev/full", g.folder / "classgio.tmp");
    g.game.ranking = DescendingTable();
    const std::string report = ErrorOf([&] { write(g.game); });
    EXPECT_EQ(report.rfind("file \"classgio\": errore di scrittura", 0), 0u) << report;
    EXPECT_EQ(g.folder.Read("classgio"), old);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(g.folder / "classgio.tmp")));
    // The machine's files work on: the next save goes through.
    SaveRanking(g.game);
    EXPECT_EQ(g.folder.Read("classgio").substr(0, 9), "\"P1\",200\r");
  }
}

TEST(SaveRanking, AFileThatCannotBeCreatedIsReportedAndTheOldOneStays) {
  GameInFolder g;
  g.folder.Write("classgio", kEmptyLine);
  std::filesystem::create_directory(g.folder / "classgio.tmp");
  const std::string report = ErrorOf([&] { SaveRanking(g.game); });
  EXPECT_EQ(report.rfind("file \"classgio\": impossibile scriverlo", 0), 0u) << report;
  EXPECT_EQ(g.folder.Read("classgio"), kEmptyLine);
}

}  // namespace
}  // namespace game
