// The program's command line.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace app {
namespace {

// The arguments come without the program's name: the first element is already an option, and the
// value of an option is the element after it.
TEST(CommandLine, TakesTheHeadlessOptions) {
  std::string error;
  const auto line = ParseCommandLine(
      {"--headless", "--keys", "k.txt", "--screens", "out", "--sound-log", "s.log", "--time", "14:25:37"}, &error);
  // Stops the test on a refusal, so the lines below never dereference an empty optional; the
  // parser's own message goes into the failure.
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->headless);
  EXPECT_EQ(line->keysPath, "k.txt");
  EXPECT_EQ(line->screensFolder, "out");
  EXPECT_EQ(line->soundLogPath, "s.log");
  // The time is kept as seconds since midnight: 14:25:37 is 50400 + 1500 + 37 = 51937.
  EXPECT_EQ(line->timeOfDaySeconds, 14 * 3600 + 25 * 60 + 37);
}

// Help and version are plain flags that parse on their own, and help also beside a frontend
// option. A --data path comes back as typed, so "../data" stays relative here; FindResourceFolder
// is what makes it absolute.
TEST(CommandLine, TakesTheHelpTheVersionAndTheResourceFolderWithEitherFrontend) {
  struct Case {
    std::vector<std::string> arguments;
    bool help, version, headless;
    const char* dataFolder;
  };
  const Case cases[] = {
      {{"--help"}, true, false, false, ""},
      {{"-h"}, true, false, false, ""},
      {{"--version"}, false, true, false, ""},
      {{"--window", "--help"}, true, false, false, ""},
      {{"--data", "/usr/share/palindreto"}, false, false, false, "/usr/share/palindreto"},
      {{"--window", "--data", "art dir"}, false, false, false, "art dir"},
      {{"--headless", "--data", "../data", "--keys", "k"}, false, false, true, "../data"},
      {{"--integer-scale", "--window"}, false, false, false, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.arguments, &error);
    ASSERT_TRUE(line) << c.arguments[0] << ": " << error;
    EXPECT_EQ(line->help, c.help) << c.arguments[0];
    EXPECT_EQ(line->version, c.version) << c.arguments[0];
    EXPECT_EQ(line->headless, c.headless) << c.arguments[0];
    EXPECT_EQ(line->dataFolder, c.dataFolder) << c.arguments[0];
    // The table has no column for this flag: the expected value is read from the first argument,
    // so a new case with --integer-scale must put it first.
    EXPECT_EQ(line->integerScale, c.arguments[0] == "--integer-scale") << c.arguments[0];
  }
}

// The time cases mark the edges of HH:MM:SS: 24 is one past the last hour, and 1:2:3 lacks the two
// digits of each field. An empty --data value is refused like a missing one, and "--versione"
// shows that a word which merely begins with a known option is not taken for it.
TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--keys"},
      {"--headless", "--time", "24:00:00"},
      {"--headless", "--time", "1:2:3"},
      {"--speed"},
      {"--keys", "k.txt"},
      {"--headless", "--window"},
      {"--data"},
      {"--data", ""},
      {"--versione"},
  };
  for (const auto& arguments : bad) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(arguments, &error)) << arguments.back();
    // A refusal must also say why. The string is new in each round, so a message left by the case
    // before cannot satisfy this.
    EXPECT_FALSE(error.empty());
  }
}

// The messages are in the program's language, naming what was wrong.
TEST(CommandLine, SaysInItalianWhatIsWrong) {
  // Messages are compared whole, so a change of wording must be made here too. No language is set
  // in this test: it relies on Italian being in force when it starts.
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"--speed"}, "argomento sconosciuto: --speed"},
      {{"--headless", "--keys"}, "manca il valore di --keys"},
      {{"--headless", "--time", "25:00:00"}, "--time vuole un'ora HH:MM:SS, non 25:00:00"},
      {{"--screens", "out"}, "--keys, --screens, --sound-log e --time vanno con --headless"},
      {{"--window", "--headless"}, "--window e --headless si escludono"},
      {{"--headless", "--integer-scale"}, "--integer-scale va con la finestra, non con --headless"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.arguments, &error));
    EXPECT_EQ(error, c.message);
  }
  // With start position 0, rfind can match only at the very beginning: the result is 0 when the
  // text starts so and npos otherwise.
  EXPECT_EQ(std::string(Usage()).rfind("uso: palindreto", 0), 0u);
}

// A code must match exactly: "EN" and "en_GB" are refused although "en" is known.
TEST(CommandLine, TakesTheLanguageByItsCatalogueCodeAndSaysInItWhatIsWrong) {
  std::string error;
  const auto english = ParseCommandLine({"--lingua", "en", "--window"}, &error);
  ASSERT_TRUE(english) << error;
  EXPECT_EQ(english->language, texts::Language::English);
  EXPECT_EQ(ParseCommandLine({"--headless", "--lingua", "it"}, &error)->language, texts::Language::Italian);
  // No --lingua gives nullopt, not Italian, so a caller can tell a language asked for from one not
  // mentioned.
  EXPECT_EQ(ParseCommandLine({"--headless"}, &error)->language, std::nullopt);
  for (const char* bad : {"fr", "en_GB", "EN", ""}) {
    EXPECT_FALSE(ParseCommandLine({"--lingua", bad}, &error)) << bad;
    EXPECT_EQ(error, "--lingua vuole una di queste lingue: it, en; non " + std::string(bad));
  }
  EXPECT_FALSE(ParseCommandLine({"--lingua"}, &error));
  EXPECT_EQ(error, "manca il valore di --lingua");

  // The command line's own messages come in the language it names, wherever --lingua stands.
  EXPECT_EQ(LanguageOfArguments({"--speed", "--lingua", "en"}), texts::Language::English);
  // An unknown code or a missing value gives nothing here and no message: the refusal itself is
  // ParseCommandLine's, as checked above.
  EXPECT_EQ(LanguageOfArguments({"--lingua", "xx"}), std::nullopt);
  EXPECT_EQ(LanguageOfArguments({"--lingua"}), std::nullopt);
  // The expectations from here to the end of the test need this object alive: the same clash of
  // options that gave Italian text in the test above now gives English.
  texts::ScopedLanguage language(texts::Language::English);
  EXPECT_FALSE(ParseCommandLine({"--window", "--headless"}, &error));
  EXPECT_EQ(error, "--window and --headless exclude each other");
  EXPECT_EQ(std::string(Usage()).rfind("usage: palindreto", 0), 0u);
  // The spaces around the option tie the match to its own entry in the list, not to a mention of
  // it inside another line.
  EXPECT_NE(std::string(OptionsHelp()).find("  --lingua it|en "), std::string::npos);
}

TEST(CommandLine, TakesTheRecordCommands) {
  struct Case {
    std::vector<std::string> arguments;
    bool headless, window, noRecords;
    // An empty string stands for a command that was not given.
    const char *replay, *verify, *plot, *plotOut;
  };
  // A replay runs in either frontend, while --verify and --plot stand alone. Without --headless or
  // --window both flags stay false, even for a replay.
  const Case cases[] = {
      {{"--no-records"}, false, false, true, "", "", "", ""},
      {{"--headless", "--no-records", "--keys", "k"}, true, false, true, "", "", "", ""},
      {{"--replay", "r.csv"}, false, false, false, "r.csv", "", "", ""},
      {{"--window", "--replay", "r.csv"}, false, true, false, "r.csv", "", "", ""},
      {{"--headless", "--replay", "r.csv", "--screens", "s"}, true, false, false, "r.csv", "", "", ""},
      {{"--verify", "r.csv"}, false, false, false, "", "r.csv", "", ""},
      {{"--plot", "r.csv", "r.svg"}, false, false, false, "", "", "r.csv", "r.svg"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.arguments, &error);
    ASSERT_TRUE(line) << c.arguments.front() << ": " << error;
    EXPECT_EQ(line->headless, c.headless);
    EXPECT_EQ(line->window, c.window);
    EXPECT_EQ(line->noRecords, c.noRecords);
    EXPECT_EQ(line->replayPath, c.replay);
    EXPECT_EQ(line->verifyPath, c.verify);
    EXPECT_EQ(line->plotPath, c.plot);
    EXPECT_EQ(line->plotOutPath, c.plotOut);
  }
  // The first three lack a value (--plot takes two), the next two join commands that exclude each
  // other, and the rest add a frontend's option or --no-records to a command that does not take
  // it.
  const std::vector<std::vector<std::string>> bad = {
      {"--replay"},
      {"--verify"},
      {"--plot", "r.csv"},
      {"--verify", "a.csv", "--plot", "a.csv", "b.svg"},
      {"--replay", "a.csv", "--verify", "a.csv"},
      {"--verify", "a.csv", "--headless"},
      {"--plot", "a.csv", "b.svg", "--window"},
      {"--verify", "a.csv", "--no-records"},
      {"--plot", "a.csv", "b.svg", "--integer-scale"},
      {"--replay", "a.csv", "--no-records"},
  };
  for (const auto& arguments : bad) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(arguments, &error)) << arguments.front() << " " << arguments.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(CommandLine, WithoutArgumentsTheWindowRunsFullScreen) {
  std::string error;
  const auto line = ParseCommandLine({}, &error);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->headless);
  // False here does not mean headless: with both flags false the program takes the full screen,
  // and window turns true when --window is typed.
  EXPECT_FALSE(line->window);
}

TEST(CommandLine, TakesTheLaboratoryWithEitherFrontendAndNotWithTheRecordCommands) {
  struct Case {
    std::vector<std::string> arguments;
    bool lab, headless, window, noRecords;
  };
  // Unlike the record commands, the laboratory accepts --no-records.
  const Case cases[] = {
      {{"--lab"}, true, false, false, false},
      {{"--lab", "--window"}, true, false, true, false},
      {{"--headless", "--lab", "--keys", "k", "--screens", "s"}, true, true, false, false},
      {{"--lab", "--no-records", "--data", "d"}, true, false, false, true},
      {{"--headless"}, false, true, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.arguments, &error);
    ASSERT_TRUE(line) << c.arguments.front() << ": " << error;
    EXPECT_EQ(line->lab, c.lab);
    EXPECT_EQ(line->headless, c.headless);
    EXPECT_EQ(line->window, c.window);
    EXPECT_EQ(line->noRecords, c.noRecords);
  }
  // The type is written out because a range-for cannot deduce one from nested braces. The
  // temporary list lives until the loop ends, so the reference stays valid.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--lab", "--replay", "r.csv"}, {"--lab", "--verify", "r.csv"}, {"--lab", "--plot", "r.csv", "r.svg"}}) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(bad, &error)) << bad[1];
    // One message serves all three clashes, whichever command was typed.
    EXPECT_EQ(error, "--lab non va con --replay, --verify o --plot");
  }
  EXPECT_NE(std::string(Usage()).find("palindreto --lab"), std::string::npos);
  EXPECT_NE(std::string(OptionsHelp()).find("  --lab "), std::string::npos);
}

}  // namespace
}  // namespace app
