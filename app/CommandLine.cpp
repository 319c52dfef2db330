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
                            argument == "--time" || argument == "--data" || argument == "--replay" ||
                            argument == "--verify" || argument == "--classe";
    if (takesValue && i + 1 >= arguments.size()) {
      *error = "manca il valore di " + argument;
      return std::nullopt;
    }
    if (argument == "--plot" && i + 2 >= arguments.size()) {
      *error = "--plot vuole una partita registrata e il file SVG da scrivere";
      return std::nullopt;
    }
    if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument == "--data") {
      line.dataFolder = arguments[++i];
      if (line.dataFolder.empty()) {
        *error = "--data vuole il nome di una cartella";
        return std::nullopt;
      }
    } else if (argument == "--headless") {
      line.headless = true;
    } else if (argument == "--window") {
      line.window = true;
    } else if (argument == "--integer-scale") {
      line.integerScale = true;
    } else if (argument == "--keys") {
      line.keysPath = arguments[++i];
    } else if (argument == "--screens") {
      line.screensFolder = arguments[++i];
    } else if (argument == "--sound-log") {
      line.soundLogPath = arguments[++i];
    } else if (argument == "--time") {
      line.timeOfDaySeconds = ParseTimeOfDay(arguments[++i]);
      if (!line.timeOfDaySeconds) {
        *error = "--time vuole un'ora HH:MM:SS, non " + arguments[i];
        return std::nullopt;
      }
    } else if (argument == "--no-records") {
      line.noRecords = true;
    } else if (argument == "--lab") {
      line.lab = true;
    } else if (argument == "--replay") {
      line.replayPath = arguments[++i];
    } else if (argument == "--verify") {
      line.verifyPath = arguments[++i];
    } else if (argument == "--classe") {
      line.classAddress = arguments[++i];
      if (line.classAddress.empty()) {
        *error = "--classe vuole l'indirizzo di una classe (http://INDIRIZZO:8037/CODICE)";
        return std::nullopt;
      }
    } else if (argument == "--plot") {
      line.plotPath = arguments[++i];
      line.plotOutPath = arguments[++i];
    } else {
      *error = "argomento sconosciuto: " + argument;
      return std::nullopt;
    }
  }
  const bool headlessOnly = !line.keysPath.empty() || !line.screensFolder.empty() || !line.soundLogPath.empty() ||
                            line.timeOfDaySeconds.has_value();
  if (!line.headless && headlessOnly) {
    *error = "--keys, --screens, --sound-log e --time vanno con --headless";
    return std::nullopt;
  }
  if (line.headless && line.window) {
    *error = "--window e --headless si escludono";
    return std::nullopt;
  }
  if (line.headless && line.integerScale) {
    *error = "--integer-scale va con la finestra, non con --headless";
    return std::nullopt;
  }
  const int commands = !line.replayPath.empty() + !line.verifyPath.empty() + !line.plotPath.empty();
  if (commands > 1) {
    *error = "--replay, --verify e --plot si escludono";
    return std::nullopt;
  }
  const bool onRecordOnly = !line.verifyPath.empty() || !line.plotPath.empty();
  if (onRecordOnly && (line.headless || line.window || line.integerScale || line.noRecords)) {
    *error = "--verify e --plot non vogliono altre opzioni";
    return std::nullopt;
  }
  if (line.lab && commands > 0) {
    *error = "--lab non va con --replay, --verify o --plot";
    return std::nullopt;
  }
  if (!line.classAddress.empty() && (line.noRecords || line.lab || commands > 0)) {
    *error =
        "--classe va con le partite del gioco registrate in partite/: non con --no-records, --lab, --replay, "
        "--verify o --plot";
    return std::nullopt;
  }
  if (!line.replayPath.empty() && line.noRecords) {
    *error = "--no-records va con una partita, non con --replay";
    return std::nullopt;
  }
  return line;
}

}  // namespace app
