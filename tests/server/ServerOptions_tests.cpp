// The class server's options: its command line, its settings file (the one the package installs
// among them), which wins, and what each refuses.
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "server/ServerOptions.h"
#include "tests/support/TempFolder.h"

namespace server {
namespace {

TEST(ServerOptions, TheCommandLineWinsOverTheSettingsFile) {
  testing_support::TempFolder folder;
  // The text has what editors on Windows leave: a byte order mark before the first # and CRLF line
  // ends. It also has an indented line with no spaces around its equals sign. All of it must be
  // read as plain settings.
  folder.Write("classe.conf",
               "\xEF\xBB\xBF# la scuola\r\n"
               "db = postgresql://palindreto@db.scuola/palindreto\r\n"
               "  porta=9000  \r\n"
               "connessioni-per-indirizzo = 50\r\n"
               "tempo-richiesta = 12\r\n");
  std::string error;
  // The file comes after --porta among the arguments, and its 9000 still loses to 9100: the
  // command line wins whatever the order.
  const auto options =
      ReadServerOptions({"--porta", "9100", "--impostazioni", (folder / "classe.conf").string()}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->database, "postgresql://palindreto@db.scuola/palindreto");
  EXPECT_EQ(options->port, 9100);
  EXPECT_EQ(options->limits.mostPerAddress, 50);
  EXPECT_EQ(options->limits.requestTime, std::chrono::seconds(12));
  // Neither source names this limit, so it keeps the value of a default ConnectionLimits.
  EXPECT_EQ(options->limits.most, ConnectionLimits{}.most);
}

// In each language the problem names the option, or the file and its line.
TEST(ServerOptions, RefusesWhatItCannotTakeNamingTheOptionOrTheLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string settings;  // the settings file's text, when the arguments name it
    const char* italian;
    const char* english;
  };
  // Each message is a piece of the whole error, not all of it. The numbers sit just outside a
  // range, as 0 does for 1 to 3600, or break a rule between two options, as 20 connections for one
  // address do when 10 are allowed in all. A setting can also be refused by its place: lingua is
  // an option of the command line but not a line of the file.
  const Case cases[] = {
      {{"--porta", "80000"},
       "",
       "porta: \"80000\" non \xC3\xA8 un numero intero da 0 a 65535",
       "porta: \"80000\" is not a whole number from 0 to 65535"},
      {{"--porta"}, "", "--porta vuole un valore", "--porta needs a value"},
      {{"--tempo-richiesta", "0"},
       "",
       "tempo-richiesta: \"0\" non \xC3\xA8 un numero intero da 1 a 3600",
       "tempo-richiesta: \"0\" is not a whole number from 1 to 3600"},
      {{"--tls-cert", "a.pem"},
       "",
       "--tls-cert e --tls-key vanno dati insieme",
       "--tls-cert and --tls-key go together"},
      {{"--connessioni", "10", "--connessioni-per-indirizzo", "20"},
       "",
       "(20) non pu\xC3\xB2 superare --connessioni (10)",
       "(20) cannot be more than --connessioni (10)"},
      {{"--colore", "blu"}, "", "opzione sconosciuta \"--colore\"", "unknown option \"--colore\""},
      {{"--lingua", "fr"}, "", "lingue: it, en; non fr", "languages: it, en; not fr"},
      {{"--lingua", "en_GB"}, "", "lingue: it, en; non en_GB", "languages: it, en; not en_GB"},
      {{"--impostazioni", "SETTINGS"},
       "db = x\ncopia-in = y\n",
       "riga 2: \"copia-in\" non \xC3\xA8 un'impostazione",
       "line 2: \"copia-in\" is not a setting"},
      {{"--impostazioni", "SETTINGS"}, "lingua = en\n", "riga 1: \"lingua\" non \xC3\xA8", "line 1: \"lingua\" is not"},
      {{"--impostazioni", "SETTINGS"},
       "porta\n",
       "riga 1: non \xC3\xA8 una riga \"nome = valore\"",
       "line 1: not a line \"name = value\""},
      {{"--impostazioni", "SETTINGS"}, "porta =\n", "riga 1: porta vuole un valore", "line 1: porta needs a value"},
      {{"--impostazioni", "MISSING"}, "", "non si legge", "cannot be read"},
      {{"--impostazioni", "FOLDER"}, "", "\xC3\xA8 una cartella", "is a folder"},
  };
  for (const texts::Language language : {texts::Language::Italian, texts::Language::English}) {
    // The language is chosen before the options are read, because the error is worded during the
    // reading. The scope ends with each turn of the loop.
    const texts::ScopedLanguage chosen(language);
    for (const Case& c : cases) {
      const char* message = language == texts::Language::Italian ? c.italian : c.english;
      // Each case has a folder of its own, so no settings file of an earlier case can be read by
      // mistake.
      testing_support::TempFolder folder;
      folder.Write("classe.conf", c.settings);
      std::vector<std::string> arguments = c.arguments;
      // The folder's path is known only at run time, so the table holds placeholders that are
      // swapped here. MISSING becomes a name that is never written, and FOLDER the folder itself,
      // which exists but is no file.
      for (std::string& argument : arguments) {
        if (argument == "SETTINGS") argument = (folder / "classe.conf").string();
        if (argument == "MISSING") argument = (folder / "missing.conf").string();
        if (argument == "FOLDER") argument = folder.path().string();
      }
      std::string error;
      EXPECT_FALSE(ReadServerOptions(arguments, &error)) << message;
      // The refusal alone would not show that the right rule refused, so the text is checked too.
      EXPECT_NE(error.find(message), std::string::npos) << error;
    }
  }
}

// --lingua names a catalogue by its code, and is found among the arguments before they are read.
TEST(ServerOptions, TakesTheLanguageOfTheCommandLine) {
  // The option stands second, so it must be looked for along all the arguments and not just at the
  // start.
  const std::vector<std::string> english = {"--porta", "9000", "--lingua", "en"};
  EXPECT_EQ(LanguageOfArguments(english), texts::Language::English);
  std::string error;
  EXPECT_EQ(ReadServerOptions(english, &error)->language, texts::Language::English) << error;
  EXPECT_EQ(LanguageOfArguments({"--lingua", "it"}), texts::Language::Italian);
  // An unknown code gives no language here and no error; it is ReadServerOptions that refuses it,
  // with a message.
  EXPECT_EQ(LanguageOfArguments({"--lingua", "fr"}), std::nullopt);
  EXPECT_EQ(LanguageOfArguments({"--porta", "9000"}), std::nullopt);
  // With no --lingua the field stays empty instead of taking a default, so a caller can tell "not
  // chosen" from a choice.
  EXPECT_EQ(ReadServerOptions({"--porta", "9000"}, &error)->language, std::nullopt) << error;
  const texts::ScopedLanguage chosen(texts::Language::English);
  // The usage follows the language in force, hence the scope above. The 25 characters are the
  // expected text with its last space.
  EXPECT_EQ(ServerUsage().substr(0, 25), "usage: palindreto-classe ");
}

// The settings file the package installs for the service is one the server takes.
TEST(ServerOptions, TakesTheSettingsFileOfThePackage) {
  // The path is one literal joined to the source folder's macro, so the test reads the real file
  // of the source tree and not a copy that could differ from it.
  std::ifstream in(PALINDRETO_SOURCE_DIR "/packaging/palindreto-classe.conf.in", std::ios::binary);
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The template's marker is replaced wherever it stands. It is 24 characters long, the count
  // given to replace, and the new text does not contain it, so the loop ends.
  for (std::size_t at; (at = text.find("@PALINDRETO_CLASS_STATE@")) != std::string::npos;) {
    text.replace(at, 24, "/var/lib/palindreto-classe");
  }
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(ReadSettingsText(text, "palindreto-classe.conf", &options, &error)) << error;
  EXPECT_EQ(options.database, "/var/lib/palindreto-classe/palindreto-classe.db");
  EXPECT_EQ(options.keyFile, "/var/lib/palindreto-classe/chiave-docente");
  // The port must come out as the default, whether the file leaves it out or writes it.
  EXPECT_EQ(options.port, kDefaultPort);
}

}  // namespace
}  // namespace server
