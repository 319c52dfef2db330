// Parsing of the command line.
#include "app/CommandLine.h"

namespace app {

std::optional<int> ParseTimeOfDay(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  int fields[3];
  for (int i = 0; i < 3; ++i) {
    const char high = text[i * 3], low = text[i * 3 + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
    fields[i] = (high - '0') * 10 + (low - '0');
  }
  if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue = argument == "--keys" || argument == "--screens" || argument == "--sound-log" ||
                            argument == "--time" || argument == "--replay" || argument == "--verify";
    if (takesValue && i + 1 >= arguments.size()) {
      *error = argument + " needs a value";
      return std::nullopt;
    }
    if (argument == "--plot" && i + 2 >= arguments.size()) {
      *error = "--plot needs a record and the SVG file to write";
      return std::nullopt;
    }
    if (argument == "--headless") {
      line.headless = true;
    } else if (argument == "--window") {
      line.window = true;
    } else if (argument == "--keys") {
      line.keysPath = arguments[++i];
    } else if (argument == "--screens") {
      line.screensFolder = arguments[++i];
    } else if (argument == "--sound-log") {
      line.soundLogPath = arguments[++i];
    } else if (argument == "--time") {
      line.timeOfDaySeconds = ParseTimeOfDay(arguments[++i]);
      if (!line.timeOfDaySeconds) {
        *error = "--time wants HH:MM:SS, not " + arguments[i];
        return std::nullopt;
      }
    } else if (argument == "--no-records") {
      line.noRecords = true;
    } else if (argument == "--replay") {
      line.replayPath = arguments[++i];
    } else if (argument == "--verify") {
      line.verifyPath = arguments[++i];
    } else if (argument == "--plot") {
      line.plotPath = arguments[++i];
      line.plotOutPath = arguments[++i];
    } else {
      *error = "unknown argument " + argument;
      return std::nullopt;
    }
  }
  const bool headlessOnly = !line.keysPath.empty() || !line.screensFolder.empty() || !line.soundLogPath.empty() ||
                            line.timeOfDaySeconds.has_value();
  if (!line.headless && headlessOnly) {
    *error = "--keys, --screens, --sound-log and --time go with --headless";
    return std::nullopt;
  }
  if (line.headless && line.window) {
    *error = "--window and --headless exclude each other";
    return std::nullopt;
  }
  const int commands = !line.replayPath.empty() + !line.verifyPath.empty() + !line.plotPath.empty();
  if (commands > 1) {
    *error = "--replay, --verify and --plot exclude each other";
    return std::nullopt;
  }
  const bool onRecordOnly = !line.verifyPath.empty() || !line.plotPath.empty();
  if (onRecordOnly && (line.headless || line.window || line.noRecords)) {
    *error = "--verify and --plot take no other option";
    return std::nullopt;
  }
  if (!line.replayPath.empty() && line.noRecords) {
    *error = "--no-records goes with a game, not with --replay";
    return std::nullopt;
  }
  return line;
}

}  // namespace app
