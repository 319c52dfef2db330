// The ranking: places and insertion, the file's exact bytes, the tolerant reader and its error
// reports, and saves that never leave a damaged file behind.
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Ranking.h"
#include "platform/Errors.h"
#include "tests/support/FileLimits.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::FileSizeLimit;
using testing_support::TempFolder;
using Names = std::vector<std::string>;

// An empty entry in the file's own bytes: seven blanks between quotes, a comma, 0 and CR LF, 13
// bytes in all. Many expected files below are built from it, so a change of the empty entry's form
// shows up across these tests.
const std::string kEmptyLine = "\"       \",0\r\n";

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The table as a reset leaves it. Its points are 0 rather than unset, so a result of 0 or less
// finds no place in it.
RankingTable EmptyTable() {
  RankingTable table;
  table.fill(EmptyEntry());
  return table;
}

// A table of points 200, 190, ... 10 under the names P1 to P20.
RankingTable DescendingTable() {
  RankingTable table;
  for (int place = 1; place <= kRankingPlaces; ++place) {
    // Steps of ten leave room between neighbours: place 5 gets 210 - 50 = 160 and place 6 gets
    // 150, so 155 falls between them. Place 20 gets 10, which is above 0, so the lower edge can be
    // tested with positive points.
    table[place] = RankingEntry{"P" + std::to_string(place), static_cast<float>(210 - 10 * place)};
  }
  return table;
}

// Gives the text of the platform error the action throws, or an empty string if it returns
// normally, so comparing with an expected report also fails when nothing was thrown. Other kinds
// of exception pass through and fail the test by themselves.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const pc::PlatformError& error) {
    return error.what();
  }
  return "";
}

// Compares places 1 to kRankingPlaces, with EXPECT rather than ASSERT, so that one run lists each
// place that differs. Points are compared exactly, without a tolerance: what is written must read
// back as the same float.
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
    // A fatal ASSERT returns from its function and cannot stand in a constructor, so a frontend
    // that fails to open is reported here and the test runs on.
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
    game.rankingFileName = "classgio";
  }
  // The order of these members matters: they are built from top to bottom and each needs those
  // above it. The file store takes the folder's path, the machine takes the frontend and the
  // store, and the game takes the machine. They are destroyed in reverse, so the folder outlives
  // its users.
  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore machineFiles{folder.path()};
  pc::Pc machine{frontend, machineFiles};
  Game game{machine};
};

// A place is won by strictly more points than its holder has. In the descending table 155 passes
// 200 to 160 at places 1 to 5 and stops at 150, place 6, while 200 equals the first entry and
// lands at 2. With no smaller entry there is no place, which is how 0 fails on a reset table.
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
  // P1 now stands at place 2 and P19 at place 20; P20 has fallen off the end.
  for (int place = 2; place <= kRankingPlaces; ++place) {
    EXPECT_EQ(table[place].name, "P" + std::to_string(place - 1));
  }
}

// The other edge of the insertion: nothing stands below place 20, so no entry may move and the old
// last one is overwritten.
TEST(InsertEntry, AtPlaceTwentyReplacesTheLastAlone) {
  RankingTable table = DescendingTable();
  InsertEntry(table, 20, "Zoe", 15);
  const RankingTable before = DescendingTable();
  for (int place = 1; place < kRankingPlaces; ++place) EXPECT_EQ(table[place].name, before[place].name);
  EXPECT_EQ(table[20].name, "Zoe");
  EXPECT_EQ(table[20].points, 15.0f);
}

// The first 155 takes place 6, above P6 with 150. For the second, place 6 holds 155, which is not
// fewer, so the search goes on to place 7 and P6 ends at 8. The names differ in case alone to tell
// the two entries apart.
TEST(InsertEntry, TheSameResultTwiceStandsTwiceTheSecondBelowTheFirst) {
  RankingTable table = DescendingTable();
  for (int game = 0; game < 2; ++game) {
    const std::optional<int> place = FindPlace(table, 155);
    // Must be fatal: the next statement dereferences the optional, which is undefined when it is
    // empty.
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
  // Negative zero compares equal to 0 but would normally print with a minus sign; the file must
  // not show one.
  EXPECT_EQ(RankingLine({"Dino", -0.0f}), "\"Dino\",0\r\n");
  // Only a hand-edited file has a fraction; it is kept exactly.
  EXPECT_EQ(RankingLine({"Ezio", 12.5f}), "\"Ezio\",12.5\r\n");
  EXPECT_EQ(RankingLine({"Fabio", 0.1f}), "\"Fabio\",0.1\r\n");  // the fewest decimals that read back
}

// The reset goes to the file alone. A caller that wants the empty table in memory too has to read
// the file again afterwards.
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
  // Binary mode keeps the CR LF pairs as they are, since the comparison is byte for byte. The
  // folder macro must be a string literal, because it is joined to the file name at compile time.
  // A change to the line format or the empty entry needs the shipped file changed with it.
  std::ifstream shipped(PALINDRETO_DATA_DIR "/classgio", std::ios::binary);
  ASSERT_TRUE(shipped);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()),
            g.folder.Read("classgio"));
}

TEST(WriteRankingFile, ThenReadRankingGivesTheSameTableForEveryAcceptedCharacter) {
  GameInFolder g;
  // Every character a name may hold: the letters and the accented letters of code page 437.
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += c;
  for (char c = 'a'; c <= 'z'; ++c) all += c;
  all += "\x82\x85\x8A\x8D\xA0\xA1\xA2\xA3";
  RankingTable table = EmptyTable();  // the empty entries' seven blanks must survive too
  // The 60 characters make six names of ten, the longest a name may be. Points rise from 100 in
  // steps of 50 to 350, so putting each new name at place 1 keeps these six in descending order.
  for (std::size_t i = 0; i < all.size(); i += 10) {
    InsertEntry(table, 1, all.substr(i, 10), static_cast<float>(100 + i * 5));
  }
  // Places 7 and 8 are still empty with 0 points, so -45 at place 9 stands above empty entries
  // worth more. The reader must keep the file's order as it finds it, without sorting or refusing
  // it.
  InsertEntry(table, 9, "Neg", -45);
  WriteRankingFile(g.machine.files(), "classgio", table);
  // Clears the table first, so that a match afterwards can come from the file alone.
  g.game.ranking = {};
  ReadRanking(g.game);
  ExpectSameTable(g.game.ranking, table);
  EXPECT_EQ(g.game.ranking[20].name, "       ");
}

TEST(ReadRanking, AcceptsTheLayoutsAUserWouldWriteByHand) {
  // Nineteen lines, which with the first line of each case make the twenty entries a file needs.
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
      {"with a UTF-8 byte-order mark", "\xEF\xBB\xBF\"Anna\",845\r\n" + rest, "Anna", 845},
      {"with the mark and an unquoted name", "\xEF\xBB\xBF  Anna,845\r\n" + rest, "Anna", 845},
      {"with CR-only line ends", "\"Anna\",845\r" + Repeat("\"       \",0\r", 19), "Anna", 845},
      {"with the mark and CR-only line ends", "\xEF\xBB\xBF\"Anna\",845\r\r\r" + Repeat("\"       \",0\r", 19), "Anna",
       845},
      {"with a name in UTF-8", "\"Andr\xC3\xA9\",845\r\n" + rest, "Andr\x82", 845},
      {"with a name in code page 437", "\"Andr\x82\",845\r\n" + rest, "Andr\x82", 845},
      {"with ten letters in UTF-8, twenty bytes",
       "\"\xC3\xA0\xC3\xA8\xC3\xA9\xC3\xAC\xC3\xB2\xC3\xB9\xC3\xA1\xC3\xAD\xC3\xB3\xC3\xBA\",845\r\n" + rest,
       "\x85\x8A\x82\x8D\x95\x97\xA0\xA1\xA2\xA3", 845},
      {"with a long line after the twentieth", "\"Anna\",845\r\n" + rest + std::string(100000, 'x'), "Anna", 845},
  };
  for (const LayoutCase& c : cases) {
    GameInFolder g;
    g.folder.Write("classgio", c.text);
    ReadRanking(g.game);
    EXPECT_EQ(g.game.ranking[1].name, c.firstName) << c.what;
    EXPECT_EQ(g.game.ranking[1].points, c.firstPoints) << c.what;
    // The last place is checked as well as the first, so each layout has to hold through all
    // twenty entries, and the seven quoted blanks must come through untrimmed.
    EXPECT_EQ(g.game.ranking[20].name, "       ") << c.what;
    EXPECT_EQ(g.game.ranking[20].points, 0.0f) << c.what;
  }
}

// Reading is all or nothing: an error on any line leaves the table in memory as it was, even when
// good entries came before it. Lines are counted from 1, and a file that ends too soon is reported
// at the line where the next entry should have been.
TEST(ReadRanking, ABadFileIsReportedWithItsNameAndLineAndChangesNothing) {
  const std::string line = kEmptyLine;
  struct BadCase {
    const char* what;
    std::string text;
    const char* report;  // the whole report after the file's name
  };
  // Several cases sit just past a limit. The long first line is 7 + 246 + 3 = 256 bytes without
  // its line end, one over 255; "Annabella R" is eleven characters because the blank counts. An
  // open quote takes the comma into the name, so the points are what is reported as absent. The
  // 70000 line ends are blank lines that use up the 65536 bytes before an entry appears, and that
  // report has no line number.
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
      {"a name of eleven letters", Repeat(line, 2) + "\"Annabella R\",845\r\n" + Repeat(line, 17),
       "riga 3: il nome è più lungo di 10 caratteri"},
      {"an unquoted name of eleven letters", Repeat(line, 2) + "Annabella R,845\r\n" + Repeat(line, 17),
       "riga 3: il nome è più lungo di 10 caratteri"},
      {"eleven letters in UTF-8",
       "\"\xC3\xA0\xC3\xA8\xC3\xA9\xC3\xAC\xC3\xB2\xC3\xB9\xC3\xA1\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xA0\",845\r\n" +
           Repeat(line, 19),
       "riga 1: il nome è più lungo di 10 caratteri"},
      {"a line of 256 bytes", "\"Anna\"," + std::string(246, ' ') + "845\r\n" + Repeat(line, 19),
       "riga 1: più lunga di 255 byte"},
      {"a CR-only line of 256 bytes",
       Repeat("\"       \",0\r", 4) + std::string(256, ' ') + "\r" + Repeat("\"       \",0\r", 16),
       "riga 5: più lunga di 255 byte"},
      {"more than 64 KB before the twentieth entry", std::string(70000, '\n') + Repeat(line, 20),
       "è troppo lungo (più di 65536 byte)"},
  };
  for (const BadCase& c : cases) {
    GameInFolder g;
    g.folder.Write("classgio", c.text);
    g.game.ranking = DescendingTable();
    EXPECT_EQ(ErrorOf([&] { ReadRanking(g.game); }), std::string("file \"classgio\": ") + c.report) << c.what;
    EXPECT_EQ(g.folder.Read("classgio"), c.text) << c.what;
    // One file in the folder means that reading leaves no lock file or temporary file behind,
    // unlike a save, which leaves classgio.lock.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(g.folder.path()), {}), 1) << c.what;
    ExpectSameTable(g.game.ranking, DescendingTable());
  }
}

TEST(ReadRanking, AMissingFileIsReported) {
  GameInFolder g;
  EXPECT_EQ(ErrorOf([&] { ReadRanking(g.game); }), "file \"classgio\": non esiste");
  // Looking for the file must not create it.
  EXPECT_FALSE(std::filesystem::exists(g.folder / "classgio"));
}

// A file that cannot be written: the process may make no file longer than a few bytes.
TEST(SaveRanking, AFailedWriteLeavesTheOldFileByteForByteAndNoTemporaryFile) {
  const std::string old = "\"Anna\",845\r\n" + Repeat(kEmptyLine, 19);
  // Both ways of writing the file run through the same checks, since a failed reset must keep the
  // old ranking just as a failed save does.
  const std::function<void(Game&)> writers[] = {[](Game& game) { SaveRanking(game, {"P1", 200}); }, ResetRankingFile};
  for (const auto& write : writers) {
    GameInFolder g;
    g.folder.Write("classgio", old);
    g.game.ranking = DescendingTable();
    std::string report;
    {
      // The limit holds for the whole process until this block ends. The report is therefore kept
      // in a string and checked outside, where reading, the test's own output and the second save
      // are free of the limit. A full ranking takes over 250 bytes, so neither writer can finish.
      const FileSizeLimit limit(16);
      report = ErrorOf([&] { write(g.game); });
    }
    EXPECT_EQ(report, "file \"classgio\": errore di scrittura (file troppo grande)");
    EXPECT_EQ(g.folder.Read("classgio"), old);
    // The lock file stays after a failure too; a third name here would be a temporary file left
    // behind.
    EXPECT_EQ(g.folder.Names(), (Names{"classgio", "classgio.lock"}));
    // The machine's files work on: the next save goes through.
    SaveRanking(g.game, {"P1", 200});
    // The first 22 bytes are the two leading lines, 12 for Anna and 10 for P1. With 200 points
    // against 845, P1 goes to place 2.
    EXPECT_EQ(g.folder.Read("classgio").substr(0, 22), "\"Anna\",845\r\n\"P1\",200\r\n");
  }
}

// The target's name leaves no room for the temporary file's suffix.
TEST(SaveRanking, AFileThatCannotBeCreatedIsReportedAndTheOldOneStays) {
  GameInFolder g;
  // File names are commonly limited to 255 bytes, so 250 letters are a valid name with room for
  // just five more. The link leads from the short name to this one: the temporary file is named
  // after the link's target, while the report gives the name the game uses.
  const std::string target(250, 'r');
  g.folder.Write(target, Repeat(kEmptyLine, 20));
  std::filesystem::create_symlink(target, g.folder / "classgio");
  const std::string report = ErrorOf([&] { SaveRanking(g.game, {"Anna", 60}); });
  EXPECT_EQ(report, "file \"classgio\": impossibile scriverlo (nome troppo lungo)");
  EXPECT_EQ(g.folder.Read(target), Repeat(kEmptyLine, 20));
}

// A name far longer than any line: the reader stops at the line's cap, long before its end.
TEST(ReadRanking, AHundredMegabyteNameIsRefusedAtTheLineCap) {
  GameInFolder g;
  const std::uintmax_t nameBytes = 100u << 20;
  g.folder.Write("classgio", "\"Anna");
  // The 5 bytes already written are the quote and "Anna". Growing the file adds zero bytes, which
  // on most file systems take no disk space, so the test needs neither the memory nor the time to
  // write 100 MB.
  std::filesystem::resize_file(g.folder / "classgio", 5 + nameBytes);  // the rest of the name, a hole
  {
    // Append mode puts the closing quote and the other entries after the hole. The file is
    // complete apart from its length, and the end of the block closes it before the read.
    std::ofstream out(g.folder / "classgio", std::ios::binary | std::ios::app);
    out << "\",845\r\n" << Repeat(kEmptyLine, 19);
  }
  g.game.ranking = DescendingTable();
  EXPECT_EQ(ErrorOf([&] { ReadRanking(g.game); }), "file \"classgio\": riga 1: più lunga di 255 byte");
  ExpectSameTable(g.game.ranking, DescendingTable());
}

TEST(NameFromFile, TurnsAnEditorsUtf8IntoCodePage437OnlyWhereItMeansIt) {
  struct NameCase {
    const char* what;
    std::string bytes;
    std::string name;
  };
  // A name is converted as a whole or left as it is: one letter the code page lacks keeps all its
  // bytes. In the last case the two signs would become 0xC3 and 0xA9, which the next read would
  // take for UTF-8 and turn into 0x82, so the name would change with each save. The literals
  // before "A VA" are split because A is a hexadecimal digit and would be read as part of the
  // escape.
  const NameCase cases[] = {
      {"plain letters", "Anna", "Anna"},
      {"an accented letter in UTF-8", "Andr\xC3\xA9", "Andr\x82"},
      {"capitals and a cedilla in UTF-8",
       "\xC3\x87"
       "A VA",
       "\x80"
       "A VA"},
      {"a Greek letter in UTF-8, three-byte signs too", "\xCE\xB1\xE2\x89\xA5", "\xE0\xF2"},
      {"the name as the game writes it", "Andr\x82", "Andr\x82"},
      {"a letter the screen lacks (L with stroke)", "\xC5\x81ukasz", "\xC5\x81ukasz"},
      {"a sequence cut short", "Andr\xC3", "Andr\xC3"},
      {"an overlong form", "\xC1\x81", "\xC1\x81"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // Box drawing and a sign whose code page 437 bytes spell \xC3\xA9, an "é" in UTF-8 again.
      {"UTF-8 whose conversion would read as UTF-8", "\xE2\x94\x9C\xE2\x8C\x90", "\xE2\x94\x9C\xE2\x8C\x90"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(NameFromFile(c.bytes), c.name) << c.what;
    // Written back in code page 437 and read again, a name stays the same.
    EXPECT_EQ(NameFromFile(NameFromFile(c.bytes)), c.name) << c.what;
  }
}

TEST(ReadRanking, AUtf8NameIsWrittenBackInCodePage437AndReadsBackTheSame) {
  GameInFolder g;
  g.folder.Write("classgio", "\xEF\xBB\xBF\"Andr\xC3\xA9\",845\r" + Repeat("\"       \",0\r", 19));
  ReadRanking(g.game);
  WriteRankingFile(g.machine.files(), "classgio", g.game.ranking);
  // Writing brings the file to the program's own form: the byte-order mark is gone, the CR line
  // ends are CR LF and the two bytes of the accented letter are the single 0x82.
  EXPECT_EQ(g.folder.Read("classgio"), "\"Andr\x82\",845\r\n" + Repeat(kEmptyLine, 19));
  const RankingTable first = g.game.ranking;
  ReadRanking(g.game);
  ExpectSameTable(g.game.ranking, first);
}

// A save does not write out the table in memory. It reads the file again, finds the result's place
// there and writes that, so entries saved by another copy survive. With Bruno at 8000 and Zeno at
// 500 in the file, Anna's 60 goes to place 3, though the game had shown her at place 2.
TEST(SaveRanking, PlacesTheResultInTheFileAsItIsNow) {
  const std::string rest = Repeat(kEmptyLine, 18);
  struct MergeCase {
    const char* what;
    std::string fileNow;  // what another copy of the game left in the file
    RankingEntry result;
    std::string written;  // the file after the save
  };
  // In the last case the file has unquoted names and LF line ends, which the program never writes,
  // so even a rewrite with the same entries would show. The table in memory still takes over the
  // file's twenty entries.
  const MergeCase cases[] = {
      {"the file as the game read it",
       "\"Zeno\",500\r\n" + Repeat(kEmptyLine, 19),
       {"Anna", 60},
       "\"Zeno\",500\r\n\"Anna\",60\r\n" + rest},
      {"a better result saved meanwhile",
       "\"Bruno\",8000\r\n\"Zeno\",500\r\n" + rest,
       {"Anna", 60},
       "\"Bruno\",8000\r\n\"Zeno\",500\r\n\"Anna\",60\r\n" + Repeat(kEmptyLine, 17)},
      {"a worse result saved meanwhile",
       "\"Zeno\",500\r\n\"Bruno\",20\r\n" + rest,
       {"Anna", 60},
       "\"Zeno\",500\r\n\"Anna\",60\r\n\"Bruno\",20\r\n" + Repeat(kEmptyLine, 17)},
      {"an equal result saved meanwhile stands above",
       "\"Bruno\",60\r\n" + Repeat(kEmptyLine, 19),
       {"Anna", 60},
       "\"Bruno\",60\r\n\"Anna\",60\r\n" + rest},
      {"the file reset meanwhile", Repeat(kEmptyLine, 20), {"Anna", 60}, "\"Anna\",60\r\n" + Repeat(kEmptyLine, 19)},
      {"twenty better results meanwhile: no place left, the file untouched",
       Repeat("Max,100\n", 20),
       {"Anna", 60},
       Repeat("Max,100\n", 20)},
  };
  for (const MergeCase& c : cases) {
    GameInFolder g;
    // As the game showed it: its own result at place 2 of the file it read at the end of the run.
    g.folder.Write("classgio", "\"Zeno\",500\r\n" + Repeat(kEmptyLine, 19));
    ReadRanking(g.game);
    InsertEntry(g.game.ranking, 2, c.result.name, c.result.points);
    // Changes the file behind the game's back, between its reading and its save, as a second copy
    // would.
    g.folder.Write("classgio", c.fileNow);
    SaveRanking(g.game, c.result);
    EXPECT_EQ(g.folder.Read("classgio"), c.written) << c.what;
    // The table in memory is what the file holds now.
    const RankingTable expected = ReadRankingFile(g.machine.files(), "classgio");
    ExpectSameTable(g.game.ranking, expected);
    EXPECT_EQ(g.folder.Names(), (Names{"classgio", "classgio.lock"})) << c.what;
  }
}

// The save has to read the file before writing it, so a line it cannot parse stops it while the
// old bytes are still there to be mended by hand. The new result is then in neither the file nor
// the table.
TEST(SaveRanking, AFileMadeUnreadableMeanwhileIsReportedAndStaysAsItIs) {
  GameInFolder g;
  const std::string broken = Repeat(kEmptyLine, 5) + "\"Anna\",abc\r\n";
  g.folder.Write("classgio", broken);
  g.game.ranking = DescendingTable();
  EXPECT_EQ(ErrorOf([&] { SaveRanking(g.game, {"Anna", 60}); }), "file \"classgio\": riga 6: \"abc\" non è un numero");
  EXPECT_EQ(g.folder.Read("classgio"), broken);
  ExpectSameTable(g.game.ranking, DescendingTable());
  // The lock file is there although the read failed, which shows that the lock is taken before the
  // file is read. Reading first would let another copy save in between and lose its entry.
  EXPECT_EQ(g.folder.Names(), (Names{"classgio", "classgio.lock"}));
}

// The reset reads nothing but needs the lock as well: without it, it could replace the file while
// another copy is between its read and its write, and that copy would then bring the old entries
// back.
TEST(SaveRanking, AndTheResetWaitForTheLockOfAnotherCopy) {
  const std::function<void(Game&)> writers[] = {[](Game& game) { SaveRanking(game, {"Anna", 60}); }, ResetRankingFile};
  for (const auto& write : writers) {
    GameInFolder g;
    const std::string old = "\"Zeno\",500\r\n" + Repeat(kEmptyLine, 19);
    g.folder.Write("classgio", old);
    // A second store and Files object on the same folder stand for the other copy. The lock lasts
    // as long as the variable that holds it, so it must stay in scope until the checks are done.
    pc::posix::PosixFileStore otherStore{g.folder.path()};
    pc::Files other(otherStore);
    const pc::FileLock held = other.Lock("classgio");
    // A short wait keeps the test quick, and the same 50 has to turn up in the report.
    g.machine.files().SetLockWaitMs(50);
    EXPECT_EQ(ErrorOf([&] { write(g.game); }),
              "file \"classgio\": bloccato da un altro programma (\"classgio.lock\") da più di 50 millisecondi");
    EXPECT_EQ(g.folder.Read("classgio"), old);
  }
}

}  // namespace
}  // namespace game
