// The server's options, from its command line and its settings file.
#include "server/ServerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "texts/Texts.h"

namespace server {
namespace {

using texts::Msg;

// This is 65536 bytes; a text of exactly that size still passes, as ReadServerOptions refuses only
// what is larger.
constexpr std::size_t kMostSettingsBytes = 64 * 1024;
constexpr int kMostConnections = 100000;
constexpr int kMostRequestSeconds = 3600;

// The options that take a value, by name without the dashes; those a settings file may hold.
struct ValueOption {
  const char* name;
  bool inFile;
};
// One table serves both the command line and the settings file: false in the second column makes
// ReadSettingsText refuse the name. A name added here needs its branch in Apply too, because Apply
// returns true without storing anything for a name it has no branch for.
constexpr ValueOption kValueOptions[] = {
    {"db", true},
    {"porta", true},
    {"indirizzo", true},
    {"sito", true},
    {"file-chiave", true},
    {"tls-cert", true},
    {"tls-key", true},
    {"connessioni", true},
    {"connessioni-per-indirizzo", true},
    {"tempo-richiesta", true},
    {"copia-in", false},
    {"impostazioni", false},
    {"lingua", false},
};

const ValueOption* FindValueOption(std::string_view name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// A whole number from low to high, all of the text.
std::optional<long> Number(const std::string& text, long low, long high) {
  // Nine characters reach 999999999 at most, which fits even a 32-bit long, so strtol cannot
  // overflow. The length counts zeros and sign too: "0000000080" is refused although its value is
  // 80.
  if (text.empty() || text.size() > 9) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so for "80x" end points at "x" and the text
  // is refused; for "-" end stays at the start, with the same result.
  if (*end != '\0' || errno != 0 || value < low || value > high) return std::nullopt;
  return value;
}

// Sets the option name (without dashes) to value; false with the problem.
bool Apply(const std::string& name, const std::string& value, ServerOptions* options, std::string* error) {
  const auto number = [&](long low, long high) -> std::optional<long> {
    const std::optional<long> read = Number(value, low, high);
    if (!read) {
      *error = texts::Format(Msg::ClasseNotANumber, {name, value, std::to_string(low), std::to_string(high)});
    }
    return read;
  };
  // Checked ahead of the names, so no option can be set back to empty: "db =" in a file is refused
  // just as --db "" is.
  if (value.empty()) {
    *error = texts::Format(Msg::ClasseNeedsValue, {name});
    return false;
  }
  if (name == "db") {
    options->database = value;
  } else if (name == "porta") {
    const auto port = number(0, 65535);
    if (!port) return false;
    options->port = static_cast<int>(*port);
  } else if (name == "indirizzo") {
    options->host = value;
  } else if (name == "sito") {
    options->site = value;
  } else if (name == "file-chiave") {
    options->keyFile = value;
  } else if (name == "tls-cert") {
    options->tlsCert = value;
  } else if (name == "tls-key") {
    options->tlsKey = value;
  } else if (name == "connessioni") {
    const auto most = number(1, kMostConnections);
    if (!most) return false;
    options->limits.most = static_cast<int>(*most);
  } else if (name == "connessioni-per-indirizzo") {
    const auto most = number(1, kMostConnections);
    if (!most) return false;
    options->limits.mostPerAddress = static_cast<int>(*most);
  } else if (name == "tempo-richiesta") {
    const auto seconds = number(1, kMostRequestSeconds);
    if (!seconds) return false;
    options->limits.requestTime = std::chrono::seconds(*seconds);
  } else if (name == "copia-in") {
    options->copyInto = value;
  } else if (name == "impostazioni") {
    options->settingsFile = value;
  } else if (name == "lingua") {
    options->language = texts::LanguageOfCode(value);
    if (!options->language) {
      *error = texts::Format(Msg::ClasseLinguaNeedsLanguage, {texts::LanguageCodes(), value});
      return false;
    }
  }
  return true;
}

std::string Trim(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return "";
  // This search cannot fail, since start already found a character to keep. For " a b " start is 1
  // and end is 3, and the 3 characters "a b" are returned.
  const std::size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

}  // namespace

std::string_view ServerUsage() { return texts::Text(Msg::ClasseUsage); }

std::optional<texts::Language> LanguageOfArguments(const std::vector<std::string>& arguments) {
  // The bound i + 1 leaves out a --lingua with no value after it; ReadServerOptions is what
  // reports that one.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--lingua") return texts::LanguageOfCode(arguments[i + 1]);
  }
  return std::nullopt;
}

bool ReadSettingsText(std::string_view text, const std::string& fileName, ServerOptions* options, std::string* error) {
  // An editor's UTF-8 byte-order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    // On a last line without a newline end is npos: substr then takes the rest and the whole text
    // is removed, which ends the loop. For "a\nb" the first turn has end 1, takes "a" and removes
    // 2 characters.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and "#" lines are skipped, so that the number in a message is the
    // line's place in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const std::string where = texts::Format(Msg::ClasseFileLine, {fileName, std::to_string(number)});
    // Only the first "=" divides the line, so a value may hold others: "db = x?a=b" gives the name
    // "db" and the value "x?a=b". A "#" further along is part of the value, so "porta = 80 # web"
    // fails as a number.
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
      *error = where + texts::String(Msg::ClasseNotSettingLine);
      return false;
    }
    const std::string name = Trim(trimmed.substr(0, equals)), value = Trim(trimmed.substr(equals + 1));
    const ValueOption* option = FindValueOption(name);
    if (option == nullptr || !option->inFile) {
      *error = where + texts::Format(Msg::ClasseNotASetting, {name});
      return false;
    }
    std::string problem;
    // Settings are stored as their lines are read: a repeated name takes its last value, and after
    // a failure the earlier lines remain in options, so the caller has to discard them.
    if (!Apply(name, value, options, &problem)) {
      *error = where + problem;
      return false;
    }
  }
  return true;
}

std::optional<ServerOptions> ReadServerOptions(const std::vector<std::string>& arguments, std::string* error) {
  ServerOptions options;
  // The valued options are held back until the settings file has been applied, and are then
  // applied over it: with "porta = 9000" in the file and --porta 8100 the port ends as 8100.
  std::vector<std::pair<std::string, std::string>> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help" || arg == "-h" || arg == "--aiuto") {
      options.help = true;
    } else if (arg == "--nuova-chiave") {
      options.newKey = true;
    } else if (arg == "--solo-chiave") {
      options.newKey = true;
      options.keyOnly = true;
    } else if (arg.rfind("--", 0) == 0 && FindValueOption(arg.substr(2)) != nullptr) {
      if (i + 1 >= arguments.size()) {
        *error = texts::Format(Msg::ClasseNeedsValue, {arg});
        return std::nullopt;
      }
      // The next argument is the value whatever it looks like, so "--db --porta" names a database
      // called "--porta".
      given.emplace_back(arg.substr(2), arguments[++i]);
    } else {
      *error = texts::Format(Msg::ClasseUnknownOption, {arg});
      return std::nullopt;
    }
  }
  // Help is answered before the settings file is opened or a value checked, so a broken file
  // cannot prevent it; an unknown option has already been refused by the loop.
  if (options.help) return options;
  for (const auto& [name, value] : given) {
    if (name == "impostazioni") options.settingsFile = value;
  }
  if (!options.settingsFile.empty()) {
    std::error_code ignored;
    // Opening a folder as a stream succeeds on some systems, so it is told apart first. An error
    // in the test itself counts as "not a folder" and leaves the opening below to decide.
    if (std::filesystem::is_directory(options.settingsFile, ignored)) {
      *error = texts::Format(Msg::ClasseSettingsFolder, {options.settingsFile});
      return std::nullopt;
    }
    std::ifstream in(options.settingsFile, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      *error = texts::Format(Msg::ClasseSettingsUnreadable, {options.settingsFile});
      return std::nullopt;
    }
    if (text.size() > kMostSettingsBytes) {
      *error = texts::Format(Msg::ClasseSettingsTooLarge, {options.settingsFile});
      return std::nullopt;
    }
    if (!ReadSettingsText(text, options.settingsFile, &options, error)) return std::nullopt;
  }
  for (const auto& [name, value] : given) {
    if (!Apply(name, value, &options, error)) {
      *error = "--" + *error;
      return std::nullopt;
    }
  }
  // Checked once both sources are merged, so the certificate may come from the file and the key
  // from the command line.
  if (options.tlsCert.empty() != options.tlsKey.empty()) {
    *error = texts::String(Msg::ClasseTlsTogether);
    return std::nullopt;
  }
  // The defaults take part as well: lowering only "connessioni" below the limit per address in
  // force is refused. Equal limits pass.
  if (options.limits.mostPerAddress > options.limits.most) {
    *error = texts::Format(Msg::ClassePerAddressOver,
                           {std::to_string(options.limits.mostPerAddress), std::to_string(options.limits.most)});
    return std::nullopt;
  }
  return options;
}

}  // namespace server
