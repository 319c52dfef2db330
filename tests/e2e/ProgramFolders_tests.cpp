// The program binary as a player or a script starts it: --help and --version, and where it
// finds its files, started from a folder that holds none of them.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/wait.h>

#include "app/Version.h"
#include "tests/support/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Runs the binary in folder with the arguments, with the player's folder under folder/home and
// no display; returns its exit status, with its output in stdout.txt and stderr.txt.
int RunBinary(const TempFolder& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.path().string() +
                              "' && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME='" +
                              (folder / "home").string() + "' '" PALINDRETO_BINARY "' " + arguments +
                              " >stdout.txt 2>stderr.txt </dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProgramFolders, VersionAndHelpArePrintedWithStatusZeroFromAnyFolder) {
  TempFolder folder;
  ASSERT_EQ(RunBinary(folder, "--version"), 0);
  EXPECT_EQ(folder.Read("stdout.txt"), std::string("palindreto ") + kVersion + "\n");
  EXPECT_EQ(std::string(kVersion), "1.1.0");
  ASSERT_EQ(RunBinary(folder, "--help"), 0);
  const std::string help = folder.Read("stdout.txt");
  EXPECT_EQ(help.rfind("uso: palindreto", 0), 0u);
  for (const char* option :
       {"--window", "--integer-scale", "--data", "--headless", "--keys", "--screens", "--sound-log", "--time",
        "--no-records", "--lab", "--replay", "--verify", "--plot", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // It names the player's folder, and the records' folder in it, as this environment gives them,
  // and says where the headless runner takes the installed pictures from.
  EXPECT_NE(help.find((folder / "home/palindreto/classgio").string()), std::string::npos) << help;
  EXPECT_NE(help.find((folder / "home/palindreto/partite/").string()), std::string::npos) << help;
  EXPECT_NE(help.find("con --headless solo dalla cartella corrente e da --data"), std::string::npos) << help;
  EXPECT_EQ(folder.Read("stderr.txt"), "");
  // Neither looks at any file nor makes any folder.
  EXPECT_FALSE(fs::exists(folder / "home"));
}

TEST(ProgramFolders, HeadlessReadsTheResourcesFromTheDataFolderAndTheRankingFromTheCurrentOne) {
  TempFolder folder;
  fs::copy_file(fs::path(PALINDRETO_DATA_DIR) / "classgio", folder / "classgio");
  folder.Write("keys", "@0 a\nk\nk\nk\nAnna{Enter}\n0{Enter}\n");
  EXPECT_EQ(
      RunBinary(folder, "--headless --time 14:25:37 --keys keys --screens screens --data '" PALINDRETO_DATA_DIR "'"), 3)
      << folder.Read("stderr.txt");
  // The title picture, the pages, the Demo fall and the first force prompt.
  EXPECT_EQ(folder.Read("screens/0001.bin").size(), 4000u);
  EXPECT_EQ(folder.Read("screens/0006.bin").size(), 16384u);
  // Nothing was copied into the current folder.
  EXPECT_FALSE(fs::exists(folder / "BAN1"));
  EXPECT_FALSE(fs::exists(folder / "home"));
}

TEST(ProgramFolders, HeadlessKeepsToTheCurrentFolderForTheRanking) {
  TempFolder folder;
  // Without --data only the current folder: no picture there is the error report.
  fs::copy_file(fs::path(PALINDRETO_DATA_DIR) / "classgio", folder / "classgio");
  EXPECT_EQ(RunBinary(folder, "--headless --time 14:25:37"), 1);
  EXPECT_EQ(folder.Read("stderr.txt"), "palindreto: file \"BAN1\": non esiste\n");
  // With --data but no ranking in the current folder: the shipped one is not read.
  fs::remove(folder / "classgio");
  EXPECT_EQ(RunBinary(folder, "--headless --time 14:25:37 --data '" PALINDRETO_DATA_DIR "'"), 1);
  EXPECT_EQ(folder.Read("stderr.txt"), "palindreto: file \"classgio\": non esiste\n");
  EXPECT_FALSE(fs::exists(folder / "classgio"));
}

TEST(ProgramFolders, ADataFolderThatIsNotOneIsAWrongCommandLine) {
  TempFolder folder;
  for (const char* arguments : {"--headless --data missing", "--data missing", "--window --data missing"}) {
    EXPECT_EQ(RunBinary(folder, arguments), 2) << arguments;
    EXPECT_EQ(folder.Read("stderr.txt"), "palindreto: --data: \"missing\" non è una cartella\n") << arguments;
  }
  EXPECT_FALSE(fs::exists(folder / "home"));
}

// Without a display (or in a build without the window), before any folder is made.
TEST(ProgramFolders, WithoutADisplayTheDesktopProgramSaysSoAndTouchesNoFolder) {
  TempFolder folder;
  const int status = RunBinary(folder, "--window --data '" PALINDRETO_DATA_DIR "'");
  EXPECT_TRUE(status == 1 || status == 2) << status;
  EXPECT_NE(folder.Read("stderr.txt").find("con --headless"), std::string::npos) << folder.Read("stderr.txt");
  EXPECT_FALSE(fs::exists(folder / "home"));
}

}  // namespace
}  // namespace app
