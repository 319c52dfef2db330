// Parsing of the command line.
#include "app/CommandLine.h"

namespace app {

using texts::Msg;

// Turns the argument list into a CommandLine in two stages: a loop reads each option with its
// values, then a row of checks refuses combinations that do not go together. Checking after the
// loop makes the order of the options irrelevant, and the first check that fails decides the
// message. LanguageOfArguments is a separate, lenient scan that reports no errors, so the language
// can be known before parsing produces a message.
std::string_view Usage() { return texts::Text(Msg::AppUsage); }
std::string_view OptionsHelp() { return texts::Text(Msg::AppOptionsHelp); }

std::optional<texts::Language> LanguageOfArguments(const std::vector<std::string>& arguments) {
  // Writing i + 1 < size keeps an empty list from underflowing. A --lingua in last place is passed
  // over here and refused by ParseCommandLine.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--lingua") return texts::LanguageOfCode(arguments[i + 1]);
  }
  return std::nullopt;
}

std::optional<int> ParseTimeOfDay(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
  int fields[3];
  for (int i = 0; i < 3; ++i) {
    // The fields start at 0, 3 and 6. "07:05:09" gives 7, 5 and 9, hence 25200 + 300 + 9 = 25509
    // seconds.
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
    // Every option whose branch reads one ++i must be listed here, or that read could run past the
    // end. The value is taken as it comes, even if it looks like an option.
    const bool takesValue = argument == "--keys" || argument == "--screens" || argument == "--sound-log" ||
                            argument == "--time" || argument == "--data" || argument == "--replay" ||
                            argument == "--verify" || argument == "--lingua" || argument == "--classe";
    if (takesValue && i + 1 >= arguments.size()) {
      *error = texts::Format(Msg::AppMissingValue, {argument});
      return std::nullopt;
    }
    if (argument == "--plot" && i + 2 >= arguments.size()) {
      *error = texts::Text(Msg::AppPlotArguments);
      return std::nullopt;
    }
    if (argument == "--help" || argument == "-h") {
      // Parsing goes on after --help, so a later unknown argument still fails the whole line.
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument == "--data") {
      line.dataFolder = arguments[++i];
      // An empty dataFolder means that none was given, so an explicit empty value is refused
      // rather than mistaken for the default.
      if (line.dataFolder.empty()) {
        *error = texts::Text(Msg::AppDataNeedsFolder);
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
      // The optional keeps midnight, which is 0 seconds, apart from a time that was not given or
      // not valid.
      if (!line.timeOfDaySeconds) {
        *error = texts::Format(Msg::AppTimeNeedsTime, {arguments[i]});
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
        *error = texts::Text(Msg::AppClassNeedsAddress);
        return std::nullopt;
      }
    } else if (argument == "--lingua") {
      line.language = texts::LanguageOfCode(arguments[++i]);
      if (!line.language) {
        *error = texts::Format(Msg::AppLinguaNeedsLanguage, {texts::LanguageCodes(), arguments[i]});
        return std::nullopt;
      }
    } else if (argument == "--plot") {
      // Two separate statements fix the order: the record first, then the drawing.
      line.plotPath = arguments[++i];
      line.plotOutPath = arguments[++i];
    } else {
      *error = texts::Format(Msg::AppUnknownArgument, {argument});
      return std::nullopt;
    }
  }
  const bool headlessOnly = !line.keysPath.empty() || !line.screensFolder.empty() || !line.soundLogPath.empty() ||
                            line.timeOfDaySeconds.has_value();
  if (!line.headless && headlessOnly) {
    *error = texts::Text(Msg::AppHeadlessOnly);
    return std::nullopt;
  }
  if (line.headless && line.window) {
    *error = texts::Text(Msg::AppWindowOrHeadless);
    return std::nullopt;
  }
  if (line.headless && line.integerScale) {
    *error = texts::Text(Msg::AppIntegerScaleWindow);
    return std::nullopt;
  }
  // Each test counts as 0 or 1, so --replay with --verify makes 2 and is refused.
  const int commands = !line.replayPath.empty() + !line.verifyPath.empty() + !line.plotPath.empty();
  if (commands > 1) {
    *error = texts::Text(Msg::AppOneRecordCommand);
    return std::nullopt;
  }
  // --replay is left out because it does run in a frontend, in the window or headless.
  const bool onRecordOnly = !line.verifyPath.empty() || !line.plotPath.empty();
  if (onRecordOnly && (line.headless || line.window || line.integerScale || line.noRecords)) {
    *error = texts::Text(Msg::AppRecordOnlyAlone);
    return std::nullopt;
  }
  if (line.lab && commands > 0) {
    *error = texts::Text(Msg::AppLabNotWithRecord);
    return std::nullopt;
  }
  // Only the presence of the address matters here; its form is not examined.
  if (!line.classAddress.empty() && (line.noRecords || line.lab || commands > 0)) {
    *error = texts::Text(Msg::AppClassNotWith);
    return std::nullopt;
  }
  // --verify and --plot with --no-records were already refused above, which leaves --replay to
  // check.
  if (!line.replayPath.empty() && line.noRecords) {
    *error = texts::Text(Msg::AppNoRecordsNotReplay);
    return std::nullopt;
  }
  return line;
}

}  // namespace app
