// The language chosen from the locale as gettext chooses it, and the filling of a message's
// arguments.
#include <gtest/gtest.h>

#include "texts/Texts.h"

namespace {

using texts::Language;

// Checks how a language is picked from locale variables and names, how placeholders are filled and
// how a scoped language is undone. The choice from variables is driven by a table: a row holds the
// variables and the language expected, and one parameterised test runs once for each row.
struct LocaleCase {
  // Shown when the row fails, since the generated test names carry only the row's index.
  const char* what;
  // Braced values follow the order LC_ALL, LC_MESSAGES, LANG, LANGUAGE, with nullptr for a
  // variable that is not set.
  texts::LocaleVariables variables;
  Language expected;
};

// The fixture has the same name as the function under test, so the test body needs the texts::
// qualifier to call the function.
class LanguageOfEnvironment : public testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageOfEnvironment, FollowsTheLocaleAndItsPreferences) {
  EXPECT_EQ(texts::LanguageOfEnvironment(GetParam().variables), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageOfEnvironment,
    testing::Values(
        LocaleCase{"nothing set", {}, Language::Italian},
        LocaleCase{"LANG English", {nullptr, nullptr, "en_GB.UTF-8", nullptr}, Language::English},
        LocaleCase{"LANG Italian", {nullptr, nullptr, "it_IT.UTF-8", nullptr}, Language::Italian},
        LocaleCase{"LANG without a catalogue", {nullptr, nullptr, "de_DE.UTF-8", nullptr}, Language::Italian},
        LocaleCase{"LANG a bare code", {nullptr, nullptr, "en", nullptr}, Language::English},
        LocaleCase{"LANG with a modifier", {nullptr, nullptr, "en_IE@euro", nullptr}, Language::English},
        LocaleCase{"LC_MESSAGES before LANG", {nullptr, "en_US.UTF-8", "it_IT.UTF-8", nullptr}, Language::English},
        LocaleCase{"LC_ALL before both", {"it_IT.UTF-8", "en_US.UTF-8", "en_US.UTF-8", nullptr}, Language::Italian},
        LocaleCase{"an empty LC_ALL counts as unset", {"", nullptr, "en_US.UTF-8", nullptr}, Language::English},
        LocaleCase{
            "LANGUAGE's first with a catalogue", {nullptr, nullptr, "it_IT.UTF-8", "fr:en:it"}, Language::English},
        LocaleCase{"LANGUAGE with none falls back on the locale",
                   {nullptr, nullptr, "en_US.UTF-8", "fr:de"},
                   Language::English},
        LocaleCase{"LANGUAGE is ignored under the C locale", {"C", nullptr, nullptr, "en"}, Language::Italian},
        LocaleCase{"C.UTF-8 is the C locale", {nullptr, nullptr, "C.UTF-8", "en"}, Language::Italian},
        LocaleCase{"POSIX is the C locale", {nullptr, nullptr, "POSIX", nullptr}, Language::Italian}));

TEST(LanguageOfLocale, ReadsTheLanguageBeforeTerritoryCodesetAndModifier) {
  EXPECT_EQ(texts::LanguageOfLocale("EN"), Language::English);
  EXPECT_EQ(texts::LanguageOfLocale("en-US"), Language::English);
  EXPECT_EQ(texts::LanguageOfLocale("it"), Language::Italian);
  // The whole code must match: "eng" is not accepted for beginning with "en".
  EXPECT_EQ(texts::LanguageOfLocale("eng"), std::nullopt);
  // An empty name gives no language rather than the default, which leaves the fallback to the
  // caller.
  EXPECT_EQ(texts::LanguageOfLocale(""), std::nullopt);
  EXPECT_EQ(texts::LanguageCode(Language::English), "en");
  EXPECT_EQ(texts::LanguageCode(Language::Italian), "it");
}

TEST(FormatText, FillsArgumentsInOrderAndByNumber) {
  EXPECT_EQ(texts::FormatText("file %s: riga %s", {"classgio", "3"}), "file classgio: riga 3");
  // Positions count from 1, so %2$s takes "classgio" although it comes first in the pattern.
  EXPECT_EQ(texts::FormatText("%2$s, line %1$s", {"3", "classgio"}), "classgio, line 3");
  // The doubled percent sign uses up no argument, so "it" is still there for %s.
  EXPECT_EQ(texts::FormatText("100%% of %s", {"it"}), "100% of it");
  EXPECT_EQ(texts::FormatText("no arguments", {}), "no arguments");
}

TEST(Text, ComesInTheLanguageSetAndTheOneBeforeComesBack) {
  texts::ScopedLanguage italian(Language::Italian);
  EXPECT_EQ(texts::Text(texts::Msg::LanguageName), "Italiano");
  {
    texts::ScopedLanguage english(Language::English);
    EXPECT_EQ(texts::Text(texts::Msg::LanguageName), "English");
    // Naming the language bypasses the current one, which is English in this block.
    EXPECT_EQ(texts::Text(Language::Italian, texts::Msg::LanguageName), "Italiano");
  }
  // The inner object's destructor has put back the Italian that the outer one set.
  EXPECT_EQ(texts::CurrentLanguage(), Language::Italian);
}

}  // namespace
