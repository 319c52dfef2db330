// The window's settings: the sound's loudness and title, the file's lines read and written, and
// the file kept on the disk whole, read back, and refused with its problem.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "frontends/sdl/Settings.h"
#include "tests/support/TempFolder.h"

namespace pc::sdl {
namespace {

using testing_support::TempFolder;

// Loudness grows with the square of the volume, so 80% gives 0.8 * 0.8 = 0.64 and 50% gives a
// quarter. Mute overrides the volume altogether: 100% muted is the same 0.0 as volume 0.
TEST(Settings, TheGainIsTheSquareOfTheVolumeAndNothingWhenMuted) {
  struct Case {
    SoundSettings sound;
    double gain;
  };
  const Case cases[] = {
      {{100, false}, 1.0}, {{50, false}, 0.25}, {{80, false}, 0.64}, {{10, false}, 0.01},
      {{0, false}, 0.0},   {{100, true}, 0.0},  {{70, true}, 0.0},
  };
  for (const Case& c : cases) {
    // The comparison must allow for rounding: 0.8 * 0.8 in doubles is not exactly the literal
    // 0.64, and 0.1 * 0.1 is not exactly 0.01.
    EXPECT_DOUBLE_EQ(SoundGain(c.sound), c.gain) << c.sound.volumePercent << (c.sound.muted ? " muted" : "");
  }
}

// A step adds ten points to the volume as it stands and does not snap to a multiple of ten: 55
// goes to 65. The result is then held within 0 to 100, so 5 goes down to 0, not to -5. A step in
// either direction clears the mute and still moves the volume: 70 muted, one step down, is 60 and
// heard.
TEST(Settings, TheVolumeStepsByTenWithinItsRangeAndAStepTurnsTheSoundOn) {
  struct Case {
    SoundSettings before;
    // Signed: negative lowers the volume, and one unit is ten percentage points.
    int steps;
    SoundSettings after;
  };
  const Case cases[] = {
      {{100, false}, -1, {90, false}}, {{100, false}, 1, {100, false}}, {{0, false}, -1, {0, false}},
      {{0, false}, 1, {10, false}},    {{55, false}, 1, {65, false}},   {{5, false}, -1, {0, false}},
      {{70, true}, -1, {60, false}},   {{70, true}, 1, {80, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepVolume(c.before, c.steps), c.after) << c.before.volumePercent << " by " << c.steps;
  }
}

// The bool asks for the volume to be shown, but a muted sound wins over it: the title then reads
// the same whether the bool is set or not. The optional last argument goes at the end after a
// dash, behind whatever the title says of the sound.
TEST(Settings, TheTitleSaysTheSoundIsOffOrShowsTheVolume) {
  EXPECT_EQ(WindowTitle({100, false}, false), "Il Palindreto");
  EXPECT_EQ(WindowTitle({70, false}, true), "Il Palindreto (volume 70%)");
  EXPECT_EQ(WindowTitle({0, false}, true), "Il Palindreto (volume 0%)");
  EXPECT_EQ(WindowTitle({70, true}, false), "Il Palindreto (audio spento)");
  EXPECT_EQ(WindowTitle({70, true}, true), "Il Palindreto (audio spento)");
  // The last game's place in the class follows.
  EXPECT_EQ(WindowTitle({100, false}, false, "Ada: 3\xC2\xB0 nella classe K7QD"),
            "Il Palindreto \xE2\x80\x94 Ada: 3\xC2\xB0 nella classe K7QD");
  EXPECT_EQ(WindowTitle({70, true}, false, "Ada: 3\xC2\xB0 nella classe K7QD"),
            "Il Palindreto (audio spento) \xE2\x80\x94 Ada: 3\xC2\xB0 nella classe K7QD");
}

TEST(Settings, KeepsTheClassOfASchoolsComputer) {
  struct Case {
    const char* text;
    // A refused address leaves this empty, the same as if the line had not been there.
    const char* address;  // as read; "" for none
    const char* problem;  // the start of the problem; "" for none
  };
  const Case cases[] = {
      {"classe=http://192.168.1.20:8037/K7QD\n", "http://192.168.1.20:8037/K7QD", ""},
      {"classe = https://scuola.example/K7QD \r\n", "https://scuola.example/K7QD", ""},
      {"classe=192.168.1.20:8037/K7QD", "", "riga 1 (\"classe=192.168.1.20:8037/K7QD\"): classe vuole un indirizzo"},
      {"classe=http://a b/K7QD", "", "riga 1 (\"classe=http://a b/K7QD\"): classe vuole un indirizzo"},
  };
  for (const Case& c : cases) {
    std::string problem;
    const Settings settings = ParseSettings(c.text, &problem);
    EXPECT_EQ(settings.classAddress, c.address) << c.text;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: the row gives the opening of the message and not its whole wording.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.text << ": " << problem;
  }
  Settings settings;
  settings.classAddress = "http://192.168.1.20:8037/K7QD";
  // The newline on each side makes the match a line of its own, not a piece of a longer one.
  EXPECT_NE(FormatSettings(settings).find("\nclasse=http://192.168.1.20:8037/K7QD\n"), std::string::npos);
  std::string problem;
  EXPECT_EQ(ParseSettings(FormatSettings(settings), &problem), settings) << "written back as it was read";
  EXPECT_EQ(FormatSettings(Settings{}).find("classe"), std::string::npos) << "no line for no class";
}

// Each row goes through ParseSettings and checks three results together: the sound, the comment
// lines kept as notes, and the one message. A line that cannot be read changes nothing, so its
// setting stays at the default (100, not muted) or takes the value of a good line elsewhere, as
// volume=60 does after volume=x.
TEST(Settings, ReadsItsLinesAndLeavesOutWhatItCannotReadSayingWhere) {
  struct Case {
    const char* what;
    std::string text;
    SoundSettings sound;
    // Comment lines in the order read, each with its # and without its line end.
    std::vector<std::string> notes;
    // Only the first bad line is quoted, with its number counted from 1 and its outer blanks
    // trimmed; further ones are just counted, with one wording for a single line and another for
    // several.
    std::string problem;  // the start of the problem; "" for none
  };
  // The byte-order mark is dropped only at the very start; further on it stays part of the key,
  // which is then unknown. In that row the literal is split before "audio" because the a would
  // otherwise be taken as another hex digit of \xBF. The long line is quoted up to 40 characters:
  // the 7 of "volume=" and 33 nines, then the dots.
  const Case cases[] = {
      {"empty", "", {}, {}, ""},
      {"as written", FormatSettings(Settings{{70, true}, {}}), {70, true}, {}, ""},
      {"blanks and CR LF", " volume = 40 \r\n\r\n\taudio=acceso\r\n", {40, false}, {}, ""},
      {"CR alone", "volume=20\raudio=spento\r", {20, true}, {}, ""},
      {"no line end", "audio=spento", {100, true}, {}, ""},
      {"the last of two", "volume=20\nvolume=30\n", {30, false}, {}, ""},
      {"a comment", "# una nota\nvolume=30\n", {30, false}, {"# una nota"}, ""},
      {"a byte-order mark", "\xEF\xBB\xBFvolume=30\r\naudio=spento\r\n", {30, true}, {}, ""},
      {"a byte-order mark before a comment", "\xEF\xBB\xBF# una nota\nvolume=30\n", {30, false}, {"# una nota"}, ""},
      {"a byte-order mark not at the start",
       "volume=30\n\xEF\xBB\xBF"
       "audio=spento\n",
       {30, false},
       {},
       "riga 2 (\"\xEF\xBB\xBF"
       "audio=spento\"): chiave sconosciuta (volume, audio, lingua, classe)"},
      {"an unknown key",
       "colore=blu\n# una nota\nvolume=30\n",
       {30, false},
       {"# una nota"},
       "riga 1 (\"colore=blu\"): chiave sconosciuta (volume, audio, lingua, classe)"},
      {"a key misspelt and a bad value",
       "Volume=30\naudio=forse\n",
       {},
       {},
       "riga 1 (\"Volume=30\"): chiave sconosciuta (volume, audio, lingua, classe) (e un'altra riga che non si legge)"},
      {"too loud", "volume=101\naudio=spento\n", {100, true}, {}, "riga 1 (\"volume=101\"): il volume va da 0 a 100"},
      {"a word", "audio=spento\nvolume=forte\n", {100, true}, {}, "riga 2 (\"volume=forte\"): il volume va da 0 a 100"},
      {"negative", "volume=-5", {}, {}, "riga 1 (\"volume=-5\"): il volume va da 0 a 100"},
      {"a sign", "volume=+5", {}, {}, "riga 1 (\"volume=+5\"): il volume va da 0 a 100"},
      {"no value", "volume=", {}, {}, "riga 1 (\"volume=\"): il volume va da 0 a 100"},
      {"a fraction", "volume=50.5", {}, {}, "riga 1 (\"volume=50.5\"): il volume va da 0 a 100"},
      {"audio", "audio=no", {}, {}, "riga 1 (\"audio=no\"): audio vuole acceso o spento"},
      {"no equals", "rumore", {}, {}, "riga 1 (\"rumore\"): non è chiave=valore"},
      {"no key", " = 5", {}, {}, "riga 1 (\"= 5\"): manca la chiave"},
      {"two bad lines",
       "volume=x\naudio=y\nvolume=60",
       {60, false},
       {},
       "riga 1 (\"volume=x\"): il volume va da 0 a 100 (e un'altra riga che non si legge)"},
      {"three", "a\nb\nc\n", {}, {}, "riga 1 (\"a\"): non è chiave=valore (e altre 2 righe che non si leggono)"},
      {"a long line cut short",
       "volume=" + std::string(60, '9'),
       {},
       {},
       "riga 1 (\"volume=" + std::string(33, '9') + "...\"): il volume va da 0 a 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled beforehand to show that a parse with nothing to report empties the string instead of
    // leaving the old message in it.
    std::string problem = "left over";
    const Settings settings = ParseSettings(c.text, &problem);
    EXPECT_EQ(settings.sound, c.sound);
    EXPECT_EQ(settings.notes, c.notes);
    // An empty prefix would match whatever message came back, so the rows that expect no problem
    // compare the whole string.
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
  }
}

TEST(Settings, TheLanguageIsACatalogueCodeWrittenOnceChosen) {
  std::string problem;
  EXPECT_EQ(ParseSettings("lingua=en\n", &problem).language, texts::Language::English);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(ParseSettings(" lingua = it \n", &problem).language, texts::Language::Italian);
  EXPECT_EQ(problem, "");
  // A locale is not a code; nor is a language without a catalogue.
  for (const char* bad : {"lingua=en_GB\n", "lingua=fr\n", "lingua=\n"}) {
    const Settings settings = ParseSettings(bad, &problem);
    EXPECT_EQ(settings.language, std::nullopt) << bad;
    // The message quotes the line without its end, so the last character of the input, the
    // newline, is cut off before comparing.
    EXPECT_EQ(problem, "riga 1 (\"" + std::string(bad, std::string_view(bad).size() - 1) +
                           "\"): lingua vuole una di queste lingue: it, en")
        << bad;
  }
  Settings chosen;
  // While no language is chosen the optional is empty and no line is written, so the file does not
  // fix a language nobody picked.
  EXPECT_EQ(FormatSettings(chosen).find("lingua"), std::string::npos);
  chosen.language = texts::Language::English;
  EXPECT_NE(FormatSettings(chosen).find("\nlingua=en\n"), std::string::npos);
  EXPECT_EQ(ParseSettings(FormatSettings(chosen), &problem), chosen);
}

// The heading begins with # like a note, yet reading it back must not add it to the notes:
// settings without notes return equal. If it were kept, each load and save would put one more
// heading in the file.
TEST(Settings, WritesOneLineAKeyAndReadsBackWhatItWrote) {
  const Settings settings{{30, true}, {"# una nota"}};
  EXPECT_EQ(FormatSettings(settings),
            "# Il Palindreto: le impostazioni della finestra, una per riga (chiave=valore)\n"
            "volume=30\n"
            "audio=spento\n"
            "# una nota\n");
  // The note "# b=c" holds an equals sign and must still come back as a note, not as a key with a
  // value.
  for (const Settings& s : {Settings{}, settings, Settings{{0, false}, {}}, Settings{{100, true}, {"# a", "# b=c"}}}) {
    std::string problem;
    EXPECT_EQ(ParseSettings(FormatSettings(s), &problem), s);
    EXPECT_EQ(problem, "");
  }
}

TEST(SettingsFile, AMissingFileIsTheDefaultsSaidNowhere) {
  TempFolder folder;
  const SettingsFile file(folder / "palindreto" / "impostazioni");
  std::string problem = "left over";
  EXPECT_EQ(file.Load(&problem), Settings{});
  EXPECT_EQ(problem, "");
  // No path: nothing read, nothing written.
  const SettingsFile none;
  // A SettingsFile made without a path loads the defaults, and its Save below reports success, so
  // a caller need not treat having no file as a failure.
  EXPECT_EQ(none.Load(&problem), Settings{});
  EXPECT_TRUE(none.Save(Settings{{10, true}, {}}, &problem));
  EXPECT_EQ(problem, "");
}

// Two folder levels are missing at the first save, which has to make both. The second save meets
// an existing file and must replace its whole content.
TEST(SettingsFile, SavesWholeInAFolderItMakesAndLoadsItBack) {
  TempFolder folder;
  const SettingsFile file(folder / "config" / "palindreto" / "impostazioni");
  std::string problem;
  ASSERT_TRUE(file.Save(Settings{{60, false}, {}}, &problem)) << problem;
  EXPECT_EQ(folder.Read("config/palindreto/impostazioni"), FormatSettings(Settings{{60, false}, {}}));
  ASSERT_TRUE(file.Save(Settings{{40, true}, {"# una nota"}}, &problem)) << problem;
  // Nothing beside it: the new text went to a file of its own renamed over the old.
  EXPECT_EQ(folder.Names("config/palindreto"), std::vector<std::string>{"impostazioni"});
  // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
  // commas inside them would split the macro's arguments.
  EXPECT_EQ(file.Load(&problem), (Settings{{40, true}, {"# una nota"}}));
  EXPECT_EQ(problem, "");
}

TEST(SettingsFile, AFileItCannotReadIsTheDefaultsWithOneProblemNamingIt) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*make)(const TempFolder&);
    const char* said;  // the problem after the file's name
  };
  // The overlong file has 10 + 5000 = 5010 bytes, above the 4096 allowed, and is refused whole:
  // its good volume=50 does not count and the volume stays 100. In the file with one bad line the
  // same volume=50 is kept, which is why that message ends differently.
  const Case cases[] = {
      {"a folder", [](const TempFolder& f) { std::filesystem::create_directories(f / "impostazioni"); },
       "è una cartella, non un file; valgono le impostazioni di partenza"},
      {"too long", [](const TempFolder& f) { f.Write("impostazioni", "volume=50\n" + std::string(5000, '#')); },
       "più lungo di 4096 byte, non è il file delle impostazioni; valgono quelle di partenza"},
      {"a bad line", [](const TempFolder& f) { f.Write("impostazioni", "volume=50\naudio=forse\n"); },
       "riga 2 (\"audio=forse\"): audio vuole acceso o spento; dove non si legge valgono le impostazioni di "
       "partenza"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.make(folder);
    const SettingsFile file(folder / "impostazioni");
    std::string problem;
    const Settings settings = file.Load(&problem);
    // The file as the program was given it, once.
    EXPECT_EQ(problem, "file \"" + (folder / "impostazioni").string() + "\": " + c.said);
    // What reads well counts; the rest is as at the first start.
    EXPECT_EQ(settings.sound.volumePercent, std::string(c.what) == "a bad line" ? 50 : 100);
    EXPECT_FALSE(settings.sound.muted);
  }
}

TEST(SettingsFile, AFileItCannotWriteLeavesWhatWasThereAndSaysWhy) {
  {
    TempFolder folder;
    // A plain file takes the name the folder needs, so the folder cannot be made and Save must
    // fail without touching that file.
    folder.Write("palindreto", "a file where the folder belongs");
    const SettingsFile file(folder / "palindreto" / "impostazioni");
    std::string problem;
    EXPECT_FALSE(file.Save(Settings{{20, false}, {}}, &problem));
    EXPECT_NE(problem.find("impossibile creare la cartella"), std::string::npos) << problem;
    EXPECT_EQ(folder.Read("palindreto"), "a file where the folder belongs");
  }
  {
    TempFolder folder;
    std::filesystem::create_directories(folder / "impostazioni");
    const SettingsFile file(folder / "impostazioni");
    std::string problem;
    EXPECT_FALSE(file.Save(Settings{{20, false}, {}}, &problem));
    // Load meets the same obstacle with a longer message; Save leaves out the part about the
    // starting settings, since it replaces no values.
    EXPECT_EQ(problem, "file \"" + (folder / "impostazioni").string() + "\": è una cartella, non un file");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "impostazioni"));
  }
}

// What the program does not read it does not write back: the next save holds its own lines and
// the notes, and the message of the lines left out was said once, when the file was read.
TEST(SettingsFile, LinesItCannotReadAreSaidOnceAndNotWrittenBack) {
  TempFolder folder;
  folder.Write("impostazioni", "\xEF\xBB\xBFvolume=50\ncolore=blu\n# una nota\naudio=forse\nrumore\n");
  const SettingsFile file(folder / "impostazioni");
  std::string problem;
  Settings settings = file.Load(&problem);
  EXPECT_EQ(
      problem,
      "file \"" + (folder / "impostazioni").string() +
          "\": riga 2 (\"colore=blu\"): chiave sconosciuta (volume, audio, lingua, classe) (e altre 2 righe che non si "
          "leggono); dove non si legge valgono le impostazioni di partenza");
  // The volume comes from the file; the sound is on because audio=forse was left out and the
  // default holds.
  EXPECT_EQ(settings.sound, (SoundSettings{50, false}));
  settings.sound = StepVolume(settings.sound, -1);
  ASSERT_TRUE(file.Save(settings, &problem)) << problem;
  EXPECT_EQ(folder.Read("impostazioni"),
            "# Il Palindreto: le impostazioni della finestra, una per riga (chiave=valore)\n"
            "volume=40\n"
            "audio=acceso\n"
            "# una nota\n");
  // The bad lines went with the save, so a second load has nothing left to report.
  EXPECT_EQ(file.Load(&problem), settings);
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace pc::sdl
