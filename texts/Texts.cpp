// The texts of the catalogues in the language chosen.
#include "texts/Texts.h"

#include <cassert>
#include <cstdlib>
#include <vector>

#include "texts/Catalogue.h"

namespace texts {
namespace {

// Looks messages up in the catalogue tables, fills their placeholders and works out a language
// from locale names. This one variable holds the current language for the whole process; lookups
// that name no language read it at each call, so a change affects only later ones. Language and
// message values index the tables directly, so their order must match the tables'. The zero value
// of Language is both the starting language and the fallback when a locale leads to none.
Language current = Language{};

// Changes only ASCII letters, so the result does not depend on the C library's locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* SetOrNull(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

}  // namespace

Language CurrentLanguage() { return current; }
void SetLanguage(Language language) { current = language; }

std::string_view Text(Msg message) { return Text(current, message); }

std::string_view Text(Language language, Msg message) {
  const auto l = static_cast<int>(language);
  const auto m = static_cast<int>(message);
  assert(l >= 0 && l < kLanguageCount && m >= 0 && m < kMessageCount);
  return catalogue::kTexts[l][m];
}

bool IsScreenMessage(Msg message) { return catalogue::kScreen[static_cast<int>(message)]; }

std::string Format(Msg message, std::initializer_list<std::string_view> arguments) {
  return FormatText(Text(message), arguments);
}

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  const std::vector<std::string_view> given(arguments);
  std::string out;
  // Index for the next plain %s. A numbered placeholder moves it too: after %2$s, a plain %s takes
  // the third argument.
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // "%s" or "%N$s": the catalogues' check lets no other form through.
    std::size_t j = i + 1;
    // Zero means that no position was read, as positions start at 1.
    std::size_t number = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') number = number * 10 + (pattern[j++] - '0');
    std::size_t index = next;
    if (number > 0 && j < pattern.size() && pattern[j] == '$') {
      index = number - 1;
      ++j;
    } else {
      // Digits without a "$" are no position, so go back to just after the percent sign.
      j = i + 1;
    }
    assert(j < pattern.size() && pattern[j] == 's' && "a message's arguments are all %s");
    assert(index < given.size() && "a message was given fewer arguments than it has");
    // Where asserts are compiled out, a missing argument adds nothing instead of reading past the
    // end.
    if (index < given.size()) out += given[index];
    next = index + 1;
    // Leaves i on the "s" for the loop to step over: "%2$s" at 0 ends with j at 3, and reading
    // resumes at 4.
    i = j;
  }
  return out;
}

std::string_view LanguageCode(Language language) { return catalogue::kCodes[static_cast<int>(language)]; }

std::optional<Language> LanguageOfLocale(std::string_view locale) {
  // The language is the letters before "_", "." or "@".
  std::string code;
  for (char c : locale) {
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    code += Lower(c);
  }
  if (code.empty()) return std::nullopt;
  for (int l = 0; l < kLanguageCount; ++l) {
    if (code == catalogue::kCodes[l]) return static_cast<Language>(l);
  }
  return std::nullopt;
}

std::optional<Language> LanguageOfCode(std::string_view code) {
  const std::optional<Language> language = LanguageOfLocale(code);
  // Converting back demands the exact spelling: "en_GB" gives English, but its code "en" differs
  // from the input.
  if (!language || LanguageCode(*language) != code) return std::nullopt;
  return language;
}

std::string LanguageCodes() {
  std::string codes;
  for (int l = 0; l < kLanguageCount; ++l) {
    if (l > 0) codes += ", ";
    codes += LanguageCode(static_cast<Language>(l));
  }
  return codes;
}

LocaleVariables LocaleFromEnvironment() {
  // These pointers refer to the environment itself, so use them before anything modifies it.
  return {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"), std::getenv("LANGUAGE")};
}

Language LanguageOfEnvironment(const LocaleVariables& variables) {
  const char* locale = SetOrNull(variables.lcAll);
  if (locale == nullptr) locale = SetOrNull(variables.lcMessages);
  if (locale == nullptr) locale = SetOrNull(variables.lang);
  const std::string_view name = locale != nullptr ? locale : "";
  // Returning here keeps LANGUAGE from being consulted under the C locale, including forms such as
  // "C.UTF-8".
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return Language{};
  if (const char* list = SetOrNull(variables.language)) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      // For "fr:en" without a French catalogue, the first pass finds nothing, drops "fr:" and the
      // second returns English. An empty entry matches nothing and is passed over.
      if (auto language = LanguageOfLocale(rest.substr(0, colon))) return *language;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return LanguageOfLocale(name).value_or(Language{});
}

}  // namespace texts
