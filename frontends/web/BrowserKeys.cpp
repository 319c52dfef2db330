// The PC's key codes for the browser's key events. The codes are the desktop window's
// (platform/frontends/sdl/KeyMap.cpp), found here from the browser's key names.
#include "frontends/web/BrowserKeys.h"

#include <array>
#include <vector>

#include "platform/Cp437.h"

namespace pc::web {
namespace {

// An extended key's scan codes alone and with Shift, Ctrl, Alt; 0 where the PC gives nothing.
struct ExtendedKey {
  std::string_view name;  // KeyboardEvent.key
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 20> kExtendedKeys = {{
    {"F1", 59, 84, 94, 104},
    {"F2", 60, 85, 95, 105},
    {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},
    {"F5", 63, 88, 98, 108},
    {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},
    {"F8", 66, 91, 101, 111},
    {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},
    {"Home", scan::kHome, scan::kHome, 119, 0},
    {"ArrowUp", scan::kUp, scan::kUp, 0, 0},
    {"PageUp", scan::kPgUp, scan::kPgUp, 132, 0},
    {"ArrowLeft", scan::kLeft, scan::kLeft, 115, 0},
    {"ArrowRight", scan::kRight, scan::kRight, 116, 0},
    {"End", scan::kEnd, scan::kEnd, 117, 0},
    {"ArrowDown", scan::kDown, scan::kDown, 0, 0},
    {"PageDown", scan::kPgDn, scan::kPgDn, 118, 0},
    {"Insert", scan::kIns, scan::kIns, 0, 0},
    {"Delete", scan::kDel, scan::kDel, 0, 0},
}};

constexpr std::uint8_t kShiftTabScanCode = 15;

// The PC scan code of a letter or digit key by its place on the keyboard, for Alt with it.
std::optional<std::uint8_t> AltScanCode(std::string_view code) {
  constexpr std::array<std::uint8_t, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return kLetters[code[3] - 'A'];
  // Alt with 1-9, 0, minus and equals gives 120-131.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<std::uint8_t>(code[5] == '0' ? 129 : 120 + (code[5] - '1'));
  }
  if (code == "Minus") return 130;
  if (code == "Equal") return 131;
  return std::nullopt;
}

BrowserKeyDown Type(Key key) { return BrowserKeyDown{key, true}; }
constexpr BrowserKeyDown kBrowsers{};                     // the browser does what it does with it
constexpr BrowserKeyDown kSwallowed{std::nullopt, true};  // nothing happens

}  // namespace

BrowserKeyDown TranslateBrowserKey(std::string_view key, std::string_view code, KeyModifiers modifiers) {
  if (modifiers.meta) return kBrowsers;
  const bool anyAlt = modifiers.alt;
  // Ctrl with Alt is AltGr on the layouts that have it: what it types decides.
  const bool alt = modifiers.alt && !modifiers.ctrl;
  const bool control = modifiers.ctrl && !anyAlt;

  // Alt+Enter is the page's full-screen key; it never reaches the program.
  if (key == "Enter") return anyAlt ? kBrowsers : Type(Key::Character(control ? 10 : 13));
  if (key == "Backspace") return Type(Key::Character(control ? 127 : 8));
  if (key == "Escape" || key == "Esc") return Type(Key::Character(27));
  if (key == "Tab") return modifiers.shift ? Type(Key::Extended(kShiftTabScanCode)) : Type(Key::Character(9));
  for (const ExtendedKey& entry : kExtendedKeys) {
    if (entry.name != key) continue;
    const std::uint8_t scanCode = anyAlt            ? entry.alt
                                  : modifiers.ctrl  ? entry.ctrl
                                  : modifiers.shift ? entry.shift
                                                    : entry.plain;
    return scanCode == 0 ? kBrowsers : Type(Key::Extended(scanCode));
  }

  const std::vector<char32_t> characters = DecodeUtf8(key);
  const bool oneCharacter = characters.size() == 1;  // anything else is a key name ("Shift", "Dead")
  if (alt) {
    if (const auto scanCode = AltScanCode(code)) return Type(Key::Extended(*scanCode));
    return oneCharacter ? kSwallowed : kBrowsers;
  }
  if (control) {
    // The layout's letter, as the PC's Ctrl gives control codes 1-26.
    const char32_t c = oneCharacter ? characters[0] : 0;
    if (c >= 'a' && c <= 'z') return Type(Key::Character(static_cast<std::uint8_t>(c - 'a' + 1)));
    if (c >= 'A' && c <= 'Z') return Type(Key::Character(static_cast<std::uint8_t>(c - 'A' + 1)));
    return kBrowsers;
  }
  if (!oneCharacter) return kBrowsers;
  const std::optional<std::uint8_t> typed = Cp437FromCodePoint(characters[0]);
  // Control codes come from the keys above, never from a character.
  if (!typed || *typed < 32 || *typed == 127) return kBrowsers;
  return Type(Key::Character(*typed));
}

}  // namespace pc::web
