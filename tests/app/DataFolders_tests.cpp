// The player's folder and the resource folder: which folders are found, and what the player's
// folder holds once it is made ready.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/resource.h>

#include "app/DataFolders.h"
#include "app/Program.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "tests/support/TempFolder.h"

namespace app {
namespace {

// The program run on the frontend with the folders as the entry points give them to it.
int RunIn(pc::Frontend& frontend, const DataFolders& folders, const std::string& problem = {}) {
  // The tests here fill only the first two members of DataFolders, so ownOnly goes in with its
  // default. The store is a local that outlives the run, and the value returned is the program's
  // exit status.
  pc::posix::PosixFileStore files(folders.own, folders.resources, folders.ownOnly);
  return RunProgram(frontend, files, nullptr, problem);
}

namespace fs = std::filesystem;
using testing_support::TempFolder;

// The places are tried in a fixed order and the first that applies wins; an installed folder that
// does not exist is passed over for the build's.
TEST(FindResourceFolder, TakesTheGivenFolderElseTheInstalledElseTheBuildsAndOnlyFoldersThatExist) {
  TempFolder given, installed, build;
  const fs::path missing = given / "missing";
  struct Case {
    const char* what;
    ResourcePlaces places;
    fs::path found;
  };
  const Case cases[] = {
      {"given", {given.path(), installed.path(), build.path()}, given.path()},
      {"installed", {{}, installed.path(), build.path()}, installed.path()},
      {"build", {{}, missing, build.path()}, build.path()},
      {"none", {{}, missing, {}}, fs::path()},
      {"nothing known", {{}, {}, {}}, fs::path()},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto found = FindResourceFolder(c.places, &error);
    // There are three outcomes to tell apart: a folder, an empty path when none is found (a
    // success, as in the last two cases), and nullopt with a message when the given folder is
    // wrong.
    ASSERT_TRUE(found) << c.what << ": " << error;
    EXPECT_EQ(*found, c.found) << c.what;
  }
}

TEST(FindResourceFolder, AGivenFolderThatIsNotOneIsAnErrorNamingIt) {
  TempFolder folder;
  folder.Write("file", "x");
  // One path does not exist and the other is a plain file: existing is not enough, it must be a
  // directory.
  for (const fs::path& given : {folder / "missing", folder / "file"}) {
    std::string error;
    // The installed and build places are valid folders, so a refusal proves that a wrong --data is
    // never quietly replaced by one of them.
    EXPECT_FALSE(FindResourceFolder({given, folder.path(), folder.path()}, &error));
    EXPECT_EQ(error, "--data: \"" + given.string() + "\" non è una cartella");
  }
}

TEST(FindResourceFolder, ARelativeGivenFolderBecomesAbsolute) {
  TempFolder folder;
  const fs::path before = fs::current_path();
  fs::create_directory(folder / "data");
  // A relative path is resolved against the working directory at the time of the call, so the
  // directory is changed first.
  fs::current_path(folder.path());
  std::string error;
  const auto found = FindResourceFolder({"data", {}, {}}, &error);
  // The working directory belongs to the whole process: it is put back before an assertion can
  // leave the test, or later tests would start inside this temporary folder.
  fs::current_path(before);
  ASSERT_TRUE(found) << error;
  EXPECT_TRUE(found->is_absolute());
  // Compared as places on disk, not as text: the temporary folder's path may pass through a
  // symbolic link, and then the two spellings differ.
  EXPECT_TRUE(fs::equivalent(*found, folder / "data"));
}

// The two variables are passed as arguments, so the cases can cover unset, empty and relative
// values without touching the process's environment.
TEST(PlayerFolder, IsUnderXdgDataHomeElseUnderTheHomesLocalShare) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    const char* folder;  // nullptr: none
  };
  // An absolute XDG value is already the data folder and gets only "palindreto", while the home
  // gets ".local/share/palindreto". Empty counts as unset. A relative home has nothing to fall
  // back on, so it gives no folder.
  const Case cases[] = {
      {"/data/anna", "/home/anna", "/data/anna/palindreto"},
      {nullptr, "/home/anna", "/home/anna/.local/share/palindreto"},
      {"", "/home/anna", "/home/anna/.local/share/palindreto"},
      // A relative path would depend on where the program is started: it is ignored.
      {"relative", "/home/anna", "/home/anna/.local/share/palindreto"},
      {nullptr, "relative", nullptr},
      {nullptr, nullptr, nullptr},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto folder = PlayerFolder(c.xdgDataHome, c.home, &error);
    // A null pointer must not reach std::string or a stream, so an unset variable is spelled out
    // in the label.
    const std::string what =
        std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " + (c.home ? c.home : "(unset)");
    if (c.folder == nullptr) {
      EXPECT_FALSE(folder) << what;
      EXPECT_NE(error.find("cartella del giocatore"), std::string::npos) << what;
    } else {
      ASSERT_TRUE(folder) << what;
      EXPECT_EQ(*folder, c.folder) << what;
    }
  }
}

// Follows the same rules as PlayerFolder with ".config" in place of ".local/share", but the result
// is the path of the settings file itself, not of its folder.
TEST(SettingsPath, IsUnderXdgConfigHomeElseUnderTheHomesConfig) {
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    const char* file;  // nullptr: none
  };
  const Case cases[] = {
      {"/config/anna", "/home/anna", "/config/anna/palindreto/impostazioni"},
      {nullptr, "/home/anna", "/home/anna/.config/palindreto/impostazioni"},
      {"", "/home/anna", "/home/anna/.config/palindreto/impostazioni"},
      {"relative", "/home/anna", "/home/anna/.config/palindreto/impostazioni"},
      {nullptr, "relative", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // There is no error argument: without a usable variable the result is just nothing.
    const auto file = SettingsPath(c.xdgConfigHome, c.home);
    const std::string what =
        std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " " + (c.home ? c.home : "(unset)");
    if (c.file == nullptr) {
      EXPECT_FALSE(file) << what;
    } else {
      ASSERT_TRUE(file) << what;
      EXPECT_EQ(*file, c.file) << what;
    }
  }
}

// A resource folder as installed: pictures and the first ranking.
struct Installed {
  // Each file has its own short text, so a test can tell by reading it whether a file is the
  // shipped one or the player's.
  Installed() {
    resources.Write("BAN1", "flag 1");
    resources.Write("PODIO", "podium");
    resources.Write(game::kRankingFileName, "shipped ranking");
  }
  // The player's folder is left to each test, which may name one not made yet, one with files in
  // it, or the resource folder itself.
  DataFolders FoldersFor(const fs::path& own) const { return DataFolders{own, {resources.path()}}; }
  TempFolder resources;
  TempFolder home;
};

TEST(PrepareFolders, MakesTheFolderWithItsParentsAndCopiesTheFirstRankingIntoIt) {
  Installed installed;
  // None of the three levels exists yet, so the parents must be made as well.
  const fs::path own = installed.home / ".local/share/palindreto";
  std::string error;
  ASSERT_TRUE(PrepareFolders(installed.FoldersFor(own), &error)) << error;
  EXPECT_TRUE(fs::is_directory(own));
  // The ranking's name is spelled out here, where other tests use the constant: a changed
  // kRankingFileName fails on this line.
  EXPECT_EQ(installed.home.Read(".local/share/palindreto/classgio"), "shipped ranking");
  // Only the ranking: the pictures are read from the resource folder.
  EXPECT_FALSE(fs::exists(own / "BAN1"));
  // Counting the entries also catches a leftover under a name the test does not know, such as a
  // temporary file of the copy.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(own)) ++files;
  EXPECT_EQ(files, 1);
  // The shipped ranking is copied, not moved, so the next player finds it too.
  EXPECT_EQ(installed.resources.Read(game::kRankingFileName), "shipped ranking");
}

// A file that shares its name with a resource but not its contents belongs to the player and
// stays, as does one that no resource matches.
TEST(PrepareFolders, NeverReplacesThePlayersRankingNorAnyFileOfTheirs) {
  Installed installed;
  installed.home.Write(game::kRankingFileName, "the player's ranking");
  installed.home.Write("BAN1", "a picture of the player's");  // differs from the resource
  installed.home.Write("notes", "the player's notes");
  std::string error;
  ASSERT_TRUE(PrepareFolders(installed.FoldersFor(installed.home.path()), &error)) << error;
  EXPECT_EQ(installed.home.Read(game::kRankingFileName), "the player's ranking");
  EXPECT_EQ(installed.home.Read("BAN1"), "a picture of the player's");
  EXPECT_EQ(installed.home.Read("notes"), "the player's notes");
}

// The other half of the rule: a file that equals the resource of the same name is removed, since
// the program can read it from the resource folder. The texts written here must repeat those of
// Installed, or the files would count as the player's.
TEST(PrepareFolders, RemovesCopiesOfTheResourcesThatAreTheSameAsTheResources) {
  Installed installed;
  // What an earlier version left: every resource refreshed into the player's folder.
  installed.home.Write("BAN1", "flag 1");
  installed.home.Write("PODIO", "podium");
  installed.home.Write(game::kRankingFileName, "shipped ranking");
  std::string error;
  ASSERT_TRUE(PrepareFolders(installed.FoldersFor(installed.home.path()), &error)) << error;
  EXPECT_FALSE(fs::exists(installed.home / "BAN1"));
  EXPECT_FALSE(fs::exists(installed.home / "PODIO"));
  // The ranking is the player's, even when it is still the first one.
  EXPECT_EQ(installed.home.Read(game::kRankingFileName), "shipped ranking");
  EXPECT_EQ(installed.resources.Read("BAN1"), "flag 1");
}

// Here every file equals "its resource" because it is that resource, so the removal of equal
// copies would delete the only one. PrepareFolders has to notice that the two folders are the
// same.
TEST(PrepareFolders, APlayersFolderThatIsTheResourceFolderLosesNothing) {
  Installed installed;
  std::string error;
  ASSERT_TRUE(PrepareFolders(installed.FoldersFor(installed.resources.path()), &error)) << error;
  EXPECT_EQ(installed.resources.Read("BAN1"), "flag 1");
  EXPECT_EQ(installed.resources.Read("PODIO"), "podium");
  EXPECT_EQ(installed.resources.Read(game::kRankingFileName), "shipped ranking");
}

TEST(PrepareFolders, WithoutAShippedRankingTheFolderIsMadeAndNoRankingInvented) {
  TempFolder resources, home;
  const fs::path own = home / "palindreto";
  std::string error;
  ASSERT_TRUE(PrepareFolders(DataFolders{own, {resources.path()}}, &error)) << error;
  // The second call finds the folder already made and knows no resource folder at all: neither is
  // an error.
  ASSERT_TRUE(PrepareFolders(DataFolders{own, {}}, &error)) << error;
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_FALSE(fs::exists(own / game::kRankingFileName));
}

TEST(PrepareFolders, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
  Installed installed;
  installed.home.Write("palindreto", "a file where the folder should be");
  // The first path is itself a file, and the second has that file as its parent. Both must fail
  // with the path that was asked for in the message.
  for (const fs::path& own : {installed.home / "palindreto", installed.home / "palindreto/sub"}) {
    std::string error;
    EXPECT_FALSE(PrepareFolders(installed.FoldersFor(own), &error)) << own;
    EXPECT_NE(error.find("impossibile creare la cartella \"" + own.string() + "\""), std::string::npos) << error;
  }
  // The file in the way is left as it was, not replaced by a folder.
  EXPECT_EQ(installed.home.Read("palindreto"), "a file where the folder should be");
}

TEST(PrepareFolders, ARankingThatCannotBeCopiedIsAnErrorAndLeavesNoHalfFile) {
  Installed installed;
  // The shipped ranking cannot be read: a folder in its place.
  TempFolder broken;
  fs::create_directory(broken / game::kRankingFileName);
  std::string error;
  // A folder under the ranking's name counts as no shipped ranking: the call succeeds and copies
  // nothing.
  EXPECT_TRUE(PrepareFolders(DataFolders{installed.home.path(), {broken.path()}}, &error));
  EXPECT_FALSE(fs::exists(installed.home / game::kRankingFileName));
  // A disk that takes no more than four bytes of a file: the copy fails, and nothing is left.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // The shipped ranking has 15 bytes, so the copy breaks off partway. With SIGXFSZ ignored the
  // write fails with an error instead of ending the process. Only the soft limit is lowered,
  // because an ordinary process may raise that again up to the hard one.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  error.clear();
  const bool prepared = PrepareFolders(installed.FoldersFor(installed.home.path()), &error);
  // The limit holds for the whole process, so it is lifted before the expectations, which may have
  // to write a report of their own.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_FALSE(prepared);
  EXPECT_NE(error.find("file \"" + (installed.home / game::kRankingFileName).string() + "\": impossibile scriverlo"),
            std::string::npos)
      << error;
  // No entry may remain under any name: a partial ranking would be taken for the player's own at
  // the next start and never replaced.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(installed.home.path())) ++files;
  EXPECT_EQ(files, 0);
}

// The program on its folders: resources from the resource folder, the ranking from the player's.
TEST(RunProgram, ReadsTheResourcesFromTheResourceFolderAndTheRankingFromThePlayersOnly) {
  TempFolder own;
  pc::headless::Options options;
  // The clock starts at 14:00, given in seconds since midnight, so the run does not depend on the
  // time of day.
  options.startTimeOfDaySeconds = 14 * 3600;
  {
    // Each run has a frontend of its own, gone at the end of its block before the next one is
    // opened.
    pc::headless::HeadlessFrontend frontend;
    std::string error;
    ASSERT_TRUE(frontend.Open(options, &error)) << error;
    // The ranking is not in the player's folder: the report names it, though the resource
    // folder has one.
    EXPECT_EQ(RunIn(frontend, DataFolders{own.path(), {PALINDRETO_DATA_DIR}}), 1);
  }
  {
    // Only the ranking is copied, so the pictures can come from nowhere but the resource folder;
    // status 3 in place of 1 shows that the start-up got past them.
    fs::copy_file(fs::path(PALINDRETO_DATA_DIR) / game::kRankingFileName, own / game::kRankingFileName,
                  fs::copy_options::overwrite_existing);
    pc::headless::HeadlessFrontend frontend;
    std::string error;
    ASSERT_TRUE(frontend.Open(options, &error)) << error;
    // With it, the start-up reads every picture from the resource folder and waits for a key:
    // the script has none, which ends the run with status 3.
    EXPECT_EQ(RunIn(frontend, DataFolders{own.path(), {PALINDRETO_DATA_DIR}}), 3);
  }
}

TEST(RunProgram, AProblemBeforeTheStartIsTheErrorReport) {
  TempFolder folder;
  pc::headless::Options options;
  options.screensFolder = (folder / "screens").string();
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  ASSERT_TRUE(frontend.Open(options, &error)) << error;
  // A problem that is not empty is shown as the error report and ends the run with status 1.
  EXPECT_EQ(RunIn(frontend, DataFolders{folder.path(), {}}, "impossibile creare la cartella \"x\""), 1);
  const std::string shown = folder.Read("screens/0001.bin");
  std::string characters;
  // The saved screen holds two bytes for each character, the character first. Keeping bytes 0, 2,
  // 4 and so on gives plain text to search; the bytes between would break it up.
  for (std::size_t i = 0; i < shown.size(); i += 2) characters += shown[i];
  // The word "Errore: " is not in the problem passed in: the report puts it in front.
  EXPECT_NE(characters.find("Errore: impossibile creare la cartella \"x\""), std::string::npos);
}

}  // namespace
}  // namespace app
