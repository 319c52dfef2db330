// What palindreto-classe is told to do: its command line, and the settings file it may name
// (the one a school's installation keeps, /etc/palindreto/palindreto-classe.conf), whose lines
// are the long options without their dashes. The command line wins over the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Connections.h"
#include "texts/Texts.h"

namespace server {

inline constexpr int kDefaultPort = 8037;

struct ServerOptions {
  std::string database;  // an SQLite file or a PostgreSQL URI; empty: the user's own file
  std::string site;      // the game's built page; empty: the installed one or this tree's
  std::string host = "0.0.0.0";
  int port = kDefaultPort;
  bool newKey = false;   // a new teacher's key in place of the old one
  bool keyOnly = false;  // the new key made, and no serving
  std::string keyFile;   // where a new key is written (for the owner alone) instead of the terminal
  std::string tlsCert, tlsKey;
  std::string copyInto;  // copy the database into this one (a PostgreSQL URI or a file), and end
  std::string settingsFile;
  ConnectionLimits limits;
  std::optional<texts::Language> language;  // --lingua's; else the locale's
  bool help = false;
};

// The options of the arguments after the program's name, with the settings file's they name;
// nothing, with a message naming the option or the file and its line, when they are wrong.
std::optional<ServerOptions> ReadServerOptions(const std::vector<std::string>& arguments, std::string* error);

// The settings of a settings file's text: lines "nome = valore", blank lines and "#" lines left
// out; a line that is none of these, an option the file may not hold or a wrong value is said
// with its line.
bool ReadSettingsText(std::string_view text, const std::string& fileName, ServerOptions* options, std::string* error);

// The usage and the options, as --help prints them, in the current language.
std::string_view ServerUsage();

// The language --lingua names among the arguments, before they are read (so that what is said of
// them is in it); nothing when none is named or the code is not a catalogue's.
std::optional<texts::Language> LanguageOfArguments(const std::vector<std::string>& arguments);

}  // namespace server
