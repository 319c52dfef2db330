// The program's command line: which frontend runs it and, headless, with what.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texts/Texts.h"

namespace app {

struct CommandLine {
  bool help = false;     // print the help and end
  bool version = false;  // print the version and end
  bool headless = false;
  bool window = false;                      // desktop: start in a window instead of full screen
  bool integerScale = false;                // desktop: every pixel a whole number of screen pixels
  std::string dataFolder;                   // the resource folder given; empty: the usual places
  std::string keysPath;                     // headless: the key script
  std::string screensFolder;                // headless: where the screens are written
  std::string soundLogPath;                 // headless: where the tones are logged
  std::optional<int> timeOfDaySeconds;      // headless: the clock at start, default the real one
  bool noRecords = false;                   // no record of the games in partite/
  bool lab = false;                         // the laboratory instead of the game
  std::string replayPath;                   // a record to show again, in the window or headless
  std::string verifyPath;                   // a record to compute again and check
  std::string plotPath;                     // a record to draw ...
  std::string plotOutPath;                  // ... as this SVG file
  std::optional<texts::Language> language;  // --lingua: the texts' language, else the usual choice
  std::string classAddress;                 // the class every game's record goes to, "http://ADDRESS:8037/CODE"
};

// Parses the arguments after the program name; on a fault returns nothing with a message.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error);

// Seconds since midnight of a time "HH:MM:SS", if it is one.
std::optional<int> ParseTimeOfDay(const std::string& text);

// The usage lines, and what --help adds to them: the catalogue's App.Usage and App.OptionsHelp.
std::string_view Usage();
std::string_view OptionsHelp();

// The language a --lingua among the arguments names, if one does and it has a catalogue: the
// command line's own messages come in it.
std::optional<texts::Language> LanguageOfArguments(const std::vector<std::string>& arguments);

}  // namespace app
