// The browser's key names and typed characters mapped to PC key codes.
#include "platform/frontends/web/BrowserKeys.h"

#include <array>
#include <vector>

#include "platform/Cp437.h"

namespace pc::web {
namespace {

struct NamedKey {
  std::string_view name;  // KeyboardEvent.key
  Key key;
};

constexpr std::uint8_t kShiftTabScanCode = 15;

constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"Enter", Key{13, 0, false}},
    {"Backspace", Key{8, 0, false}},
    {"Escape", Key{27, 0, false}},
    {"Esc", Key{27, 0, false}},
    {"Tab", Key{9, 0, false}},
    {"ArrowUp", Key{0, scan::kUp, true}},
    {"ArrowDown", Key{0, scan::kDown, true}},
    {"ArrowLeft", Key{0, scan::kLeft, true}},
    {"ArrowRight", Key{0, scan::kRight, true}},
    {"Home", Key{0, scan::kHome, true}},
    {"End", Key{0, scan::kEnd, true}},
    {"PageUp", Key{0, scan::kPgUp, true}},
    {"PageDown", Key{0, scan::kPgDn, true}},
    {"Insert", Key{0, scan::kIns, true}},
    {"Delete", Key{0, scan::kDel, true}},
    {"F1", Key{0, scan::kF1, true}},
    {"F2", Key{0, scan::kF1 + 1, true}},
    {"F3", Key{0, scan::kF1 + 2, true}},
    {"F4", Key{0, scan::kF1 + 3, true}},
    {"F5", Key{0, scan::kF1 + 4, true}},
    {"F6", Key{0, scan::kF1 + 5, true}},
    {"F7", Key{0, scan::kF1 + 6, true}},
    {"F8", Key{0, scan::kF1 + 7, true}},
    {"F9", Key{0, scan::kF1 + 8, true}},
    {"F10", Key{0, scan::kF1 + 9, true}},
    {"Spacebar", Key{32, 0, false}},
}};

}  // namespace

std::optional<Key> KeyForBrowserKey(std::string_view key, KeyModifiers modifiers) {
  // AltGr arrives as Ctrl with Alt and types a character of its own ("@" on an Italian
  // keyboard); Ctrl or Cmd otherwise make a browser shortcut.
  const bool altGr = modifiers.ctrl && modifiers.alt;
  if ((modifiers.ctrl && !altGr) || modifiers.meta) return std::nullopt;
  if (key == "Tab" && modifiers.shift) return Key::Extended(kShiftTabScanCode);
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == key) return named.key;
  }
  // Anything else is a key name ("Shift", "Dead", "F11"...) unless it is one character.
  const std::vector<char32_t> characters = DecodeUtf8(key);
  if (characters.size() != 1) return std::nullopt;
  const std::optional<std::uint8_t> code = Cp437FromCodePoint(characters[0]);
  if (!code || *code == 0 || characters[0] < 0x20 || characters[0] == 0x7F) return std::nullopt;
  return Key::Character(*code);
}

}  // namespace pc::web
