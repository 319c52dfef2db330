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
};

// Parses the arguments after the program name; on a fault returns nothing with a message.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error);

// Seconds since midnight of a time "HH:MM:SS", if it is one.
std::optional<int> ParseTimeOfDay(const std::string& text);

inline constexpr const char* kUsage =
    "usage: palindreto [--window]\n"
    "       palindreto --headless [--keys FILE] [--screens DIR] [--sound-log FILE] [--time HH:MM:SS]\n";

}  // namespace app
