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
  folder.Write("classe.conf",
               "\xEF\xBB\xBF# la scuola\r\n"
               "db = postgresql://palindreto@db.scuola/palindreto\r\n"
               "  porta=9000  \r\n"
               "connessioni-per-indirizzo = 50\r\n"
               "tempo-richiesta = 12\r\n");
  std::string error;
  const auto options =
      ReadServerOptions({"--porta", "9100", "--impostazioni", (folder / "classe.conf").string()}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->database, "postgresql://palindreto@db.scuola/palindreto");
  EXPECT_EQ(options->port, 9100);
  EXPECT_EQ(options->limits.mostPerAddress, 50);
  EXPECT_EQ(options->limits.requestTime, std::chrono::seconds(12));
  EXPECT_EQ(options->limits.most, ConnectionLimits{}.most);
}

TEST(ServerOptions, RefusesWhatItCannotTakeNamingTheOptionOrTheLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string settings;  // the settings file's text, when the arguments name it
    const char* message;
  };
  const Case cases[] = {
      {{"--porta", "80000"}, "", "porta: \"80000\" non \xC3\xA8 un numero intero da 0 a 65535"},
      {{"--porta"}, "", "--porta vuole un valore"},
      {{"--tempo-richiesta", "0"}, "", "tempo-richiesta: \"0\" non \xC3\xA8 un numero intero da 1 a 3600"},
      {{"--tls-cert", "a.pem"}, "", "--tls-cert e --tls-key vanno dati insieme"},
      {{"--connessioni", "10", "--connessioni-per-indirizzo", "20"}, "", "non pu\xC3\xB2 superare --connessioni (10)"},
      {{"--colore", "blu"}, "", "opzione sconosciuta \"--colore\""},
      {{"--impostazioni", "SETTINGS"}, "db = x\ncopia-in = y\n", "riga 2: \"copia-in\" non \xC3\xA8 un'impostazione"},
      {{"--impostazioni", "SETTINGS"}, "porta\n", "riga 1: non \xC3\xA8 una riga \"nome = valore\""},
      {{"--impostazioni", "SETTINGS"}, "porta =\n", "riga 1: porta vuole un valore"},
      {{"--impostazioni", "MISSING"}, "", "non si legge"},
      {{"--impostazioni", "FOLDER"}, "", "\xC3\xA8 una cartella"},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    folder.Write("classe.conf", c.settings);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments) {
      if (argument == "SETTINGS") argument = (folder / "classe.conf").string();
      if (argument == "MISSING") argument = (folder / "missing.conf").string();
      if (argument == "FOLDER") argument = folder.path().string();
    }
    std::string error;
    EXPECT_FALSE(ReadServerOptions(arguments, &error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The settings file the package installs for the service is one the server takes.
TEST(ServerOptions, TakesTheSettingsFileOfThePackage) {
  std::ifstream in(PALINDRETO_SOURCE_DIR "/packaging/palindreto-classe.conf.in", std::ios::binary);
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at; (at = text.find("@PALINDRETO_CLASS_STATE@")) != std::string::npos;) {
    text.replace(at, 24, "/var/lib/palindreto-classe");
  }
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(ReadSettingsText(text, "palindreto-classe.conf", &options, &error)) << error;
  EXPECT_EQ(options.database, "/var/lib/palindreto-classe/palindreto-classe.db");
  EXPECT_EQ(options.keyFile, "/var/lib/palindreto-classe/chiave-docente");
  EXPECT_EQ(options.port, kDefaultPort);
}

}  // namespace
}  // namespace server
