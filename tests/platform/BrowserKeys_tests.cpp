// The browser frontend's key mapping: what a browser key event puts in the type-ahead buffer.
#include "platform/frontends/web/BrowserKeys.h"

#include <gtest/gtest.h>

namespace pc::web {
namespace {

struct KeyCase {
  const char* key;  // KeyboardEvent.key, UTF-8
  KeyModifiers modifiers;
  // Empty where KeyForBrowserKey is to give no key. An empty optional is unequal to every Key, so
  // "no key" can't pass for a key with some odd code.
  std::optional<Key> expected;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
// Ctrl with Alt must not count as Ctrl alone: "r" with kCtrl gives no key, while "@" with these
// two flags gives '@'. Turning away every event that has Ctrl set would lose the characters typed
// through AltGr.
constexpr KeyModifiers kAltGr{.ctrl = true, .alt = true};
constexpr KeyModifiers kMeta{.meta = true};

// A key that types a character gives its code, and the others give an extended key with their PC
// scan code. Tab does both: 9 alone, extended 15 with Shift. F1 and F10 are the ends of a run in
// which Fn has code 58 + n.
TEST(BrowserKeys, KeysGiveTheCodesOfAPcKeyboard) {
  const KeyCase cases[] = {
      {"a", kNone, Key::Character('a')},
      {"A", kShift, Key::Character('A')},
      {"7", kNone, Key::Character('7')},
      {"-", kNone, Key::Character('-')},
      {".", kNone, Key::Character('.')},
      {" ", kNone, Key::Character(' ')},
      {"Enter", kNone, Key::Character(13)},
      {"Backspace", kNone, Key::Character(8)},
      {"Escape", kNone, Key::Character(27)},
      {"Tab", kNone, Key::Character(9)},
      {"Tab", kShift, Key::Extended(15)},
      {"ArrowUp", kNone, Key::Extended(72)},
      {"ArrowDown", kNone, Key::Extended(80)},
      {"ArrowLeft", kNone, Key::Extended(75)},
      {"ArrowRight", kNone, Key::Extended(77)},
      {"Home", kNone, Key::Extended(71)},
      {"End", kNone, Key::Extended(79)},
      {"PageUp", kNone, Key::Extended(73)},
      {"PageDown", kNone, Key::Extended(81)},
      {"Insert", kNone, Key::Extended(82)},
      {"Delete", kNone, Key::Extended(83)},
      {"F1", kNone, Key::Extended(59)},
      {"F10", kNone, Key::Extended(68)},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(KeyForBrowserKey(c.key, c.modifiers), c.expected) << c.key;
}

// In UTF-8 "é" is the two bytes C3 A9, yet it must arrive as the single code 0x82, so the bytes
// are decoded before the lookup.
TEST(BrowserKeys, AccentedLettersArriveAsTheirCodePageCodes) {
  const KeyCase cases[] = {
      {"é", kNone, Key::Character(0x82)}, {"à", kNone, Key::Character(0x85)}, {"è", kNone, Key::Character(0x8A)},
      {"ì", kNone, Key::Character(0x8D)}, {"ò", kNone, Key::Character(0x95)}, {"ù", kNone, Key::Character(0x97)},
      {"á", kNone, Key::Character(0xA0)}, {"í", kNone, Key::Character(0xA1)}, {"ó", kNone, Key::Character(0xA2)},
      {"ú", kNone, Key::Character(0xA3)}, {"É", kShift, Key::Character(0x90)},
      // AltGr on an Italian keyboard types "@" and "#", reported as Ctrl with Alt.
      {"@", kAltGr, Key::Character('@')}, {"#", kAltGr, Key::Character('#')},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(KeyForBrowserKey(c.key, c.modifiers), c.expected) << c.key;
}

// Enter gives 13 by itself but nothing with Ctrl, so modifiers count for named keys too. The euro
// sign must give no key rather than the '?' that Utf8ToCp437 puts for it, which would read as a
// typed question mark.
TEST(BrowserKeys, KeysThatTypeNothingTheProgramReadsAreLeftToTheBrowser) {
  const KeyCase cases[] = {
      {"Shift", kShift, std::nullopt},   {"Control", kCtrl, std::nullopt}, {"Dead", kNone, std::nullopt},
      {"F11", kNone, std::nullopt},      {"F12", kNone, std::nullopt},     {"Unidentified", kNone, std::nullopt},
      {"r", kCtrl, std::nullopt},        {"c", kMeta, std::nullopt},       {"Enter", kCtrl, std::nullopt},
      {"\xE2\x82\xAC", kNone, std::nullopt},  // the euro sign has no code page 437 code
      {"ab", kNone, std::nullopt},       {"", kNone, std::nullopt},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(KeyForBrowserKey(c.key, c.modifiers), c.expected) << c.key;
}

}  // namespace
}  // namespace pc::web
