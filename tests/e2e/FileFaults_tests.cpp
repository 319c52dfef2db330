// The whole program through the headless runner with its files as a user may leave them: a
// folder or an unreadable file where a file belongs, a read-only or linked ranking, a ranking
// edited by hand. Every fault is the error report, on the screen and on standard error, with
// exit status 1; what the user set up is kept.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/Cp437.h"
#include "tests/support/GraphicsText.h"
#include "tests/support/ProgramRun.h"

namespace game {
namespace {

using testing_support::GraphicsTextAt;
using testing_support::ProgramRun;
using testing_support::TextOf;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

const std::string kEmptyLine = "\"       \",0\r\n";

// Keys that lead to each file's first reading: none for the files of the start-up; the
// introduction and a first game for the podium's picture; then the lesson for its cover.
const std::string kToTheFirstGame = "@0 a\nk\nk\nk\nMario{Enter}\n" + Repeat("0{Enter}\n", 11);
const std::string kToTheLesson = kToTheFirstGame + "k\nN{Enter}\nN{Enter}\nS{Enter}\n";
// A whole first game, its ranking display, and no to every question.
const std::string kOneGame = kToTheFirstGame + "k\n" + Repeat("N{Enter}\n", 4);

// Whether a line of the screen begins with text (code page 437), in text or graphics mode.
bool ShowsLine(const pc::Screen& screen, const std::string& text) {
  const int length =
      std::min(static_cast<int>(text.size()), screen.mode() == pc::ScreenMode::Text ? screen.columns() : 40);
  for (int row = 1; row <= 25; ++row) {
    const std::string shown =
        screen.mode() == pc::ScreenMode::Text ? TextOf(screen, row, 1, length) : GraphicsTextAt(screen, row, 1, length);
    if (shown == text.substr(0, static_cast<std::size_t>(length))) return true;
  }
  return false;
}

// The report as the runner ends with it: status 1, the message on standard error and under
// what the screen showed last.
void ExpectErrorReport(ProgramRun& run, int status, const std::string& message, const std::string& what) {
  EXPECT_EQ(status, 1) << what << ": " << run.folder.Read("stderr.txt");
  EXPECT_EQ(run.folder.Read("stderr.txt"), "palindreto: " + message + "\n") << what;
  ASSERT_GT(run.ScreenCount(), 0) << what;
  EXPECT_TRUE(ShowsLine(run.ScreenAt(run.ScreenCount()), pc::Utf8ToCp437("Errore: " + message))) << what;
}

TEST(FileFaults, AFolderWhereAnyFileBelongsIsTheErrorReport) {
  struct FolderCase {
    const char* name;
    std::string keys;
  };
  const FolderCase cases[] = {
      {"classgio", ""},
      {"disgioco", ""},
      {"BAN1", ""},
      {"BAN6", ""},
      {"OMPOD3", ""},
      {"PODIO", kToTheFirstGame},
      {"COPLEZ", kToTheLesson},
      {"BOCCA", kToTheLesson},
  };
  for (const FolderCase& c : cases) {
    ProgramRun run;
    std::filesystem::remove(run.folder / c.name);
    std::filesystem::create_directory(run.folder / c.name);
    const int status = run.Run(c.keys);
    ExpectErrorReport(run, status, std::string("file \"") + c.name + "\": è una cartella, non un file", c.name);
    EXPECT_TRUE(std::filesystem::is_directory(run.folder / c.name)) << c.name;
  }
}

// The memory of the process read through its file at offset 0: a read the system refuses.
TEST(FileFaults, AReadThatFailsIsTheErrorReport) {
  for (const char* name : {"classgio", "BAN2", "disgioco"}) {
    ProgramRun run;
    std::filesystem::remove(run.folder / name);
    std::filesystem::create_symlink("/proc/self/mem", run.folder / name);
    const int status = run.Run("");
    ExpectErrorReport(run, status, std::string("file \"") + name + "\": errore di lettura (errore di ingresso/uscita)",
                      name);
  }
}

TEST(FileFaults, AReadOnlyRankingIsNotReplacedAndTheGameSaysSo) {
  ProgramRun run;
  const std::string old = run.folder.Read("classgio");
  std::filesystem::permissions(run.folder / "classgio", std::filesystem::perms(0444));
  const std::vector<std::string> before = run.folder.Names();
  const int status = run.Run(kOneGame);
  ExpectErrorReport(run, status, "file \"classgio\": è di sola lettura: non lo sostituisco", "read-only");
  EXPECT_EQ(run.folder.Read("classgio"), old);
  EXPECT_EQ(std::filesystem::status(run.folder / "classgio").permissions(), std::filesystem::perms(0444));
  // Nothing left beside it but the lock file and the game's record.
  std::vector<std::string> after;
  for (const std::string& name : run.folder.Names()) {
    if (name != "classgio.lock" && name != "partite" && name != "screens" && name != "keys.txt" &&
        name != "sound.log" && name != "stdout.txt" && name != "stderr.txt") {
      after.push_back(name);
    }
  }
  EXPECT_EQ(after, before);
}

TEST(FileFaults, ALinkedRankingStaysALinkAndItsTargetHoldsTheResult) {
  ProgramRun run;
  std::filesystem::create_directory(run.folder / "shared");
  std::filesystem::rename(run.folder / "classgio", run.folder / "shared/ranking");
  std::filesystem::create_symlink("shared/ranking", run.folder / "classgio");
  ASSERT_EQ(run.Run(kOneGame), 0) << run.folder.Read("stderr.txt");
  EXPECT_TRUE(std::filesystem::is_symlink(run.folder / "classgio"));
  EXPECT_EQ(run.folder.Read("shared/ranking"), "\"Mario\",60\r\n" + Repeat(kEmptyLine, 19));
  EXPECT_EQ(run.folder.Names("shared"), (std::vector<std::string>{"ranking", "ranking.lock"}));
}

TEST(FileFaults, AHandEditedRankingInUtf8IsShownAndSavedInCodePage437) {
  ProgramRun run;
  // As an editor saves it: a byte-order mark, UTF-8, CR-only line ends.
  run.folder.Write("classgio", "\xEF\xBB\xBF\"Andr\xC3\xA8\",100\r" + Repeat("\"       \",0\r", 19));
  ASSERT_EQ(run.Run(kOneGame), 0) << run.folder.Read("stderr.txt");
  // The ranking display, as its key is about to be typed (key line 17).
  const pc::Screen table = run.ScreenAt(17);
  EXPECT_EQ(TextOf(table, 4, 1, 21), "  1            Andr\x8A ");
  EXPECT_EQ(TextOf(table, 5, 1, 21), "  2            Mario ");
  EXPECT_EQ(run.folder.Read("classgio"), "\"Andr\x8A\",100\r\n\"Mario\",60\r\n" + Repeat(kEmptyLine, 18));
}

TEST(FileFaults, ARankingWithANameTooLongStopsTheStartWithTheLine) {
  ProgramRun run;
  const std::string text = Repeat(kEmptyLine, 3) + "\"Massimiliano\",100\r\n" + Repeat(kEmptyLine, 16);
  run.folder.Write("classgio", text);
  const int status = run.Run("");
  ExpectErrorReport(run, status, "file \"classgio\": riga 4: il nome è più lungo di 10 caratteri", "long name");
  EXPECT_EQ(run.folder.Read("classgio"), text);
}

}  // namespace
}  // namespace game
