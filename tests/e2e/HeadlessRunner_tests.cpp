// The headless runner's own files: a key script, screens folder or sound log that cannot be
// used ends with a message and status 2; screens or a sound log that cannot be written while
// the program runs end it with a message and status 4, the program itself unchanged.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/ProgramRun.h"

namespace app {
namespace {

using testing_support::ProgramRun;

// The introduction with its Demo fall, then one game to the end of the program: a name, 0 at
// each of the eleven checks before the fall, a key for the ranking, no to the four questions.
std::string WholeGameKeys() {
  std::string keys = "a\nb\nc\nAnna{Enter}\n";
  for (int check = 0; check < 11; ++check) keys += "0{Enter}\n";
  keys += "x\n";
  for (int question = 0; question < 4; ++question) keys += "n{Enter}\n";
  return keys;
}

TEST(HeadlessRunner, FilesOfTheCommandLineThatCannotBeUsedEndWithAMessageAndStatusTwo) {
  struct FileCase {
    std::string arguments;
    std::string named;  // the file the message names
  };
  const FileCase cases[] = {
      {"--keys keys.d", "keys.d"},  // a folder
      {"--keys missing.keys", "missing.keys"},
      {"--keys long.keys", "long.keys"},  // longer than the runner reads
      {"--keys /dev/zero", "/dev/zero"},  // endless
      {"--screens afile", "afile"},       // a file, not a folder
      {"--screens afile/screens", "afile/screens"},
      {"--sound-log keys.d", "keys.d"},  // a folder
      {"--sound-log missing/sound.log", "missing/sound.log"},
  };
  for (const FileCase& c : cases) {
    ProgramRun run;
    std::filesystem::create_directory(run.folder / "keys.d");
    run.folder.Write("afile", "x");
    if (c.named == "long.keys") run.folder.Write("long.keys", std::string((std::size_t{16} << 20) + 1, 'k'));
    // A bound of time, so that a runner that reads without end fails here instead of hanging.
    EXPECT_EQ(run.RunWith("--headless --time 14:25:37 " + c.arguments, 10), 2) << c.arguments;
    const std::string said = run.folder.Read("stderr.txt");
    EXPECT_EQ(said.rfind("palindreto: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_EQ(said.find("terminate"), std::string::npos) << said;
  }
}

TEST(HeadlessRunner, ScreensOrASoundLogThatCannotBeWrittenEndWithStatusFour) {
  struct OutputCase {
    const char* what;
    std::string keys;
    int statusWhole;        // the status when every file is written
    std::string arguments;  // the outputs, one of them on a full disk
    std::string named;      // the file the message names
  };
  const std::string full = "/dev/full";
  const OutputCase cases[] = {
      {"the sound log, filled during the tune", "k\nk\n", 3, "--sound-log /dev/full", full},
      {"the sound log of a whole game", WholeGameKeys(), 0, "--sound-log /dev/full", full},
      {"a screen of a whole game", WholeGameKeys(), 0, "--screens screens --sound-log sound.log", "screens/0003.bin"},
  };
  for (const OutputCase& c : cases) {
    // The same run with every file written, for what the program itself does.
    ProgramRun whole;
    whole.folder.Write("keys.txt", c.keys);
    ASSERT_EQ(whole.RunWith("--headless --time 14:25:37 --keys keys.txt --screens screens --sound-log sound.log"),
              c.statusWhole)
        << c.what;

    ProgramRun run;
    run.folder.Write("keys.txt", c.keys);
    // Where the third screen goes is a way to a full disk, for the runs that write screens.
    std::filesystem::create_directory(run.folder / "screens");
    std::filesystem::create_symlink(full, run.folder / "screens/0003.bin");
    EXPECT_EQ(run.RunWith("--headless --time 14:25:37 --keys keys.txt " + c.arguments), 4) << c.what;
    const std::string said = run.folder.Read("stderr.txt");
    EXPECT_EQ(said.rfind("palindreto: " + c.named + ": ", 0), 0u) << c.what << ": " << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    // The program ran as it would: the same ranking file, and the same tones where logged.
    EXPECT_EQ(run.folder.Read("classgio"), whole.folder.Read("classgio")) << c.what;
    if (c.arguments.find("sound.log") != std::string::npos) {
      EXPECT_EQ(run.folder.Read("sound.log"), whole.folder.Read("sound.log")) << c.what;
      EXPECT_EQ(run.folder.Read("screens/0002.bin"), whole.folder.Read("screens/0002.bin")) << c.what;
      EXPECT_FALSE(std::filesystem::exists(run.folder / "screens/0004.bin")) << c.what;
    }
  }
}

}  // namespace
}  // namespace app
