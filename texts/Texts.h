// The program's texts in the language chosen: a message asked for by its key, the language
// taken from the locale or named, and the filling of a message's arguments.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "texts/Messages.h"

namespace texts {

// The language every text comes in from now on, for the whole program: chosen once at start-up,
// changed by the window's or the page's switch (the next text printed is in the new language).
Language CurrentLanguage();
void SetLanguage(Language language);

// A message in the current language, or in the one given.
std::string_view Text(Msg message);
std::string_view Text(Language language, Msg message);
// The same as a string, for a message built on.
inline std::string String(Msg message) { return std::string(Text(message)); }

// A message with its printf-style arguments filled in, in order ("%s") or by number ("%2$s"),
// each given as text; "%%" is a percent sign.
std::string Format(Msg message, std::initializer_list<std::string_view> arguments);
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// The language's code, as the catalogue is named ("it", "en").
std::string_view LanguageCode(Language language);
// The language of a code or a locale name ("en", "EN", "en_GB.UTF-8", "it_IT@euro"), if it has
// a catalogue.
std::optional<Language> LanguageOfLocale(std::string_view locale);
// The language a catalogue's code names exactly ("en", not "EN" or "en_GB"), as --lingua and the
// settings' lingua= take it, if it has a catalogue.
std::optional<Language> LanguageOfCode(std::string_view code);
// The codes of the catalogues, for a message: "it, en".
std::string LanguageCodes();

// The locale's variables as the environment gives them, each null when not set.
struct LocaleVariables {
  const char* lcAll = nullptr;
  const char* lcMessages = nullptr;
  const char* lang = nullptr;
  const char* language = nullptr;  // a list of languages by preference, "fr:en"
};
LocaleVariables LocaleFromEnvironment();
// The language of the locale as gettext chooses it: the locale is the first set of LC_ALL,
// LC_MESSAGES and LANG; unless it is "C" or "POSIX" (or none), LANGUAGE's list is tried first,
// then the locale itself; the first with a catalogue wins, and Italian where none has one.
Language LanguageOfEnvironment(const LocaleVariables& variables);

// For a test: the language set for as long as the object lives, then the one before.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(Language language) : before_(CurrentLanguage()) { SetLanguage(language); }
  ~ScopedLanguage() { SetLanguage(before_); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  Language before_;
};

}  // namespace texts
