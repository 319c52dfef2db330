// The program's command line: which frontend runs it and, headless, with what.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  bool headless = false;
  bool window = false;                 // desktop: start in a window instead of full screen
  std::string keysPath;                // headless: the key script
  std::string screensFolder;           // headless: where the screens are written
  std::string soundLogPath;            // headless: where the tones are logged
  std::optional<int> timeOfDaySeconds; // headless: the clock at start, default the real one
  bool noRecords = false;              // no record of the games in partite/
  std::string replayPath;              // a record to show again, in the window or headless
  std::string verifyPath;              // a record to compute again and check
  std::string plotPath;                // a record to draw ...
  std::string plotOutPath;             // ... as this SVG file
};

// Parses the arguments after the program name; on a fault returns nothing with a message.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error);

// Seconds since midnight of a time "HH:MM:SS", if it is one.
std::optional<int> ParseTimeOfDay(const std::string& text);

inline constexpr const char* kUsage =
    "usage: palindreto [--window] [--no-records]\n"
    "       palindreto --headless [--keys FILE] [--screens DIR] [--sound-log FILE] [--time HH:MM:SS] [--no-records]\n"
    "       palindreto [--window | --headless ...] --replay RECORD\n"
    "       palindreto --verify RECORD\n"
    "       palindreto --plot RECORD OUT.svg\n";

}  // namespace app
