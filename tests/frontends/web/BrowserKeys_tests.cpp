// The browser frontend's key mapping: what a browser key event puts in the type-ahead buffer,
// and whether the page takes the press from the browser.
#include <gtest/gtest.h>

#include "frontends/web/BrowserKeys.h"

namespace pc::web {
namespace {

// One row of the tables below: a key press as the browser reports it and the result it must give.
// The rows are aggregates filled by position, so a field added or moved here changes the meaning
// of every row.
struct KeyCase {
  const char* key;   // KeyboardEvent.key, UTF-8
  // The physical key, needed beside the text: with Alt held, KeyA must give Extended(30) even when
  // the key text is "\xC3\xA6".
  const char* code;  // KeyboardEvent.code
  KeyModifiers modifiers;
  // Compared whole, so a row checks both the key to type and whether the page takes the press.
  BrowserKeyDown expected;
};

constexpr KeyModifiers kNone{};
// Designated initializers must follow the order in which KeyModifiers declares its members.
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
// Equal to Ctrl and Alt held together, so a row using it checks that a typed character such as "@"
// wins over both modifiers.
constexpr KeyModifiers kAltGr{.ctrl = true, .alt = true};
constexpr KeyModifiers kMeta{.meta = true};

// A press that yields a key is also taken from the browser, hence the fixed true.
BrowserKeyDown Typed(Key key) { return BrowserKeyDown{key, true}; }
constexpr BrowserKeyDown kBrowsers{};
// No key is typed, yet the page still takes the press: Alt with a comma is such a case.
constexpr BrowserKeyDown kSwallowed{std::nullopt, true};

// EXPECT_EQ does not stop the loop, so one run reports every row that fails.
void ExpectAll(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    const BrowserKeyDown got = TranslateBrowserKey(c.key, c.code, c.modifiers);
    // The rows share this one assertion, so the message must carry the key, code and modifiers to
    // show which row failed.
    EXPECT_EQ(got, c.expected) << c.key << " " << c.code << " shift " << c.modifiers.shift << " ctrl "
                               << c.modifiers.ctrl << " alt " << c.modifiers.alt << " meta " << c.modifiers.meta;
  }
}

// Character and Extended are separate ranges: Character(71) would be the letter G, while
// Extended(71) is Home. Modifiers select other codes: F1 gives 59 plain and 84 with Shift, and
// Ctrl with a letter gives its place in the alphabet, so Z gives 26. With Alt the digits run from
// 120 for 1 to 129 for 0, which comes last.
TEST(BrowserKeys, KeysGiveTheCodesOfAPcKeyboard) {
  ExpectAll({
      {"a", "KeyA", kNone, Typed(Key::Character('a'))},
      {"A", "KeyA", kShift, Typed(Key::Character('A'))},
      {"7", "Digit7", kNone, Typed(Key::Character('7'))},
      {"7", "Numpad7", kNone, Typed(Key::Character('7'))},  // the keypad with Num Lock on
      {"-", "Minus", kNone, Typed(Key::Character('-'))},
      {".", "NumpadDecimal", kNone, Typed(Key::Character('.'))},
      {" ", "Space", kNone, Typed(Key::Character(' '))},
      {"Enter", "Enter", kNone, Typed(Key::Character(13))},
      {"Enter", "NumpadEnter", kNone, Typed(Key::Character(13))},
      {"Enter", "Enter", kCtrl, Typed(Key::Character(10))},
      {"Backspace", "Backspace", kNone, Typed(Key::Character(8))},
      {"Backspace", "Backspace", kCtrl, Typed(Key::Character(127))},
      {"Escape", "Escape", kNone, Typed(Key::Character(27))},
      {"Tab", "Tab", kNone, Typed(Key::Character(9))},
      {"Tab", "Tab", kShift, Typed(Key::Extended(15))},
      {"ArrowUp", "ArrowUp", kNone, Typed(Key::Extended(72))},
      {"ArrowDown", "ArrowDown", kShift, Typed(Key::Extended(80))},
      {"ArrowLeft", "ArrowLeft", kNone, Typed(Key::Extended(75))},
      {"ArrowRight", "ArrowRight", kNone, Typed(Key::Extended(77))},
      {"Home", "Home", kNone, Typed(Key::Extended(71))},
      {"Home", "Numpad7", kNone, Typed(Key::Extended(71))},  // the keypad with Num Lock off
      {"End", "End", kNone, Typed(Key::Extended(79))},
      {"PageUp", "PageUp", kNone, Typed(Key::Extended(73))},
      {"PageDown", "PageDown", kNone, Typed(Key::Extended(81))},
      {"Insert", "Insert", kNone, Typed(Key::Extended(82))},
      {"Delete", "Delete", kNone, Typed(Key::Extended(83))},
      {"ArrowLeft", "ArrowLeft", kCtrl, Typed(Key::Extended(115))},
      {"Home", "Home", kCtrl, Typed(Key::Extended(119))},
      {"PageUp", "PageUp", kCtrl, Typed(Key::Extended(132))},
      {"ArrowLeft", "ArrowLeft", kAlt, kBrowsers},  // nothing on the PC
      {"F1", "F1", kNone, Typed(Key::Extended(59))},
      {"F10", "F10", kNone, Typed(Key::Extended(68))},
      {"F1", "F1", kShift, Typed(Key::Extended(84))},
      {"F5", "F5", kCtrl, Typed(Key::Extended(98))},
      {"F10", "F10", kAlt, Typed(Key::Extended(113))},
      {"a", "KeyA", kCtrl, Typed(Key::Character(1))},
      {"Z", "KeyZ", kCtrl, Typed(Key::Character(26))},
      {"q", "KeyQ", kAlt, Typed(Key::Extended(16))},
      {"1", "Digit1", kAlt, Typed(Key::Extended(120))},
      {"0", "Digit0", kAlt, Typed(Key::Extended(129))},
      {"=", "Equal", kAlt, Typed(Key::Extended(131))},
      {"\xC3\xA6", "KeyA", kAlt, Typed(Key::Extended(30))},  // Option+A on a Mac types æ: still Alt+A
      {",", "Comma", kAlt, kSwallowed},
  });
}

// The character decides here, not the physical key: Semicolon gives 0x82 for é and 0x95 for ò.
// Capitals have no fixed distance from small letters, as é is 0x82 and É is 0x90. The literals
// reach the mapping as UTF-8 only if the source is compiled as such.
TEST(BrowserKeys, AccentedLettersArriveAsTheirCodePageCodes) {
  ExpectAll({
      {"é", "Semicolon", kNone, Typed(Key::Character(0x82))},
      {"à", "Quote", kNone, Typed(Key::Character(0x85))},
      {"è", "BracketLeft", kNone, Typed(Key::Character(0x8A))},
      {"ì", "Equal", kNone, Typed(Key::Character(0x8D))},
      {"ò", "Semicolon", kNone, Typed(Key::Character(0x95))},
      {"ù", "Backslash", kNone, Typed(Key::Character(0x97))},
      {"á", "KeyA", kNone, Typed(Key::Character(0xA0))},
      {"í", "KeyI", kNone, Typed(Key::Character(0xA1))},
      {"ó", "KeyO", kNone, Typed(Key::Character(0xA2))},
      {"ú", "KeyU", kNone, Typed(Key::Character(0xA3))},
      {"É", "BracketLeft", kShift, Typed(Key::Character(0x90))},
      // AltGr on an Italian keyboard types "@" and "#", reported as Ctrl with Alt on Windows.
      {"@", "Semicolon", kAltGr, Typed(Key::Character('@'))},
      {"#", "Quote", kAltGr, Typed(Key::Character('#'))},
  });
}

// Names longer than one character, such as "Dead", must not be read as their first letter, and an
// empty key must be accepted. The bytes E2 98 BA are a smiling face, which code page 437 draws at
// code 1; typing that would look the same as Ctrl+A.
TEST(BrowserKeys, KeysThatTypeNothingTheProgramReadsAreLeftToTheBrowser) {
  ExpectAll({
      {"Shift", "ShiftLeft", kShift, kBrowsers},
      {"Control", "ControlLeft", kCtrl, kBrowsers},
      {"Dead", "BracketLeft", kNone, kBrowsers},
      {"F11", "F11", kNone, kBrowsers},
      {"F12", "F12", kNone, kBrowsers},
      {"Unidentified", "", kNone, kBrowsers},
      {"Enter", "Enter", kAlt, kBrowsers},  // the page's full-screen key
      {"r", "KeyR", kMeta, kBrowsers},
      {"+", "Equal", kCtrl, kBrowsers},            // the browser's zoom
      {"\xE2\x82\xAC", "KeyE", kNone, kBrowsers},  // the euro sign has no code page 437 code
      {"\xE2\x98\xBA", "", kNone, kBrowsers},      // nor does a character give a control code
      {"", "", kNone, kBrowsers},
  });
}

}  // namespace
}  // namespace pc::web
