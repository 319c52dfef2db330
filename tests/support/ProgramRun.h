// The program binary run headless in a fresh folder holding the game's data files, with its
// screens and sound log read back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/Screen.h"
#include "tests/support/ScreenText.h"
#include "tests/support/SoundLog.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

class ProgramRun {
 public:
  // Copies every file of the data folder into the run's folder.
  ProgramRun() {
    for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
      if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    }
  }

  // Runs the program with the key script (and more arguments after the runner's); returns its
  // exit status.
  int Run(const std::string& keys, const std::string& time = "14:25:37", const std::string& more = "") {
    folder.Write("keys.txt", keys);
    return RunWith("--headless --time " + time + " --keys keys.txt --screens screens --sound-log sound.log " + more);
  }
  // Runs the program in the run's folder with these arguments (a shell's words), its standard
  // output and error in stdout.txt and stderr.txt; returns its exit status. With a time limit,
  // a run still going after that many seconds is stopped (status 124).
  int RunWith(const std::string& arguments, int timeLimitSeconds = 0) {
    const std::string limit = timeLimitSeconds > 0 ? "timeout " + std::to_string(timeLimitSeconds) + " " : "";
    const std::string command = "cd '" + folder.path().string() + "' && " + limit + "'" PALINDRETO_BINARY "' " +
                                arguments + " >stdout.txt 2>stderr.txt </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the program in the run's folder with these arguments alone (no key script, no screens).
  int Command(const std::string& arguments) const {
    const std::string command = "cd '" + folder.path().string() + "' && '" PALINDRETO_BINARY "' " + arguments +
                                " >stdout.txt 2>stderr.txt </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Screen files written, numbered from 1.
  int ScreenCount() const {
    int count = 0;
    while (std::filesystem::exists(folder / Name(count + 1))) ++count;
    return count;
  }
  // The screen memory of screen file n as a screen: 2000 or 4000 bytes of text, or graphics.
  pc::Screen ScreenAt(int n) const {
    const std::string bytes = folder.Read(Name(n));
    pc::Screen screen;
    if (bytes.size() == 16384) {
      screen.SelectGraphics();
    } else if (bytes.size() == 2000) {
      screen.SetWidth(40);
    }
    std::copy(bytes.begin(), bytes.end(), screen.memory().begin());
    return screen;
  }
  std::vector<LoggedTone> Tones() const { return ParseSoundLog(folder.Read("sound.log")); }

  TempFolder folder;

 private:
  static std::string Name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "screens/%04d.bin", n);
    return name;
  }
};

}  // namespace testing_support
