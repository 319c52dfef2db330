// The PC's key codes for the keys that do not type a printable character.
#include "frontends/sdl/KeyMap.h"

#include <array>
#include <optional>

#include "platform/Cp437.h"

namespace pc::sdl {
namespace {

// An extended key's scan codes alone and with Shift, Ctrl, Alt; 0 where the PC gives nothing.
struct ExtendedKey {
  SDL_Keycode sym;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 30> kExtendedKeys = {{
    {SDLK_F1, 59, 84, 94, 104},
    {SDLK_F2, 60, 85, 95, 105},
    {SDLK_F3, 61, 86, 96, 106},
    {SDLK_F4, 62, 87, 97, 107},
    {SDLK_F5, 63, 88, 98, 108},
    {SDLK_F6, 64, 89, 99, 109},
    {SDLK_F7, 65, 90, 100, 110},
    {SDLK_F8, 66, 91, 101, 111},
    {SDLK_F9, 67, 92, 102, 112},
    {SDLK_F10, 68, 93, 103, 113},
    {SDLK_HOME, scan::kHome, scan::kHome, 119, 0},
    {SDLK_UP, scan::kUp, scan::kUp, 0, 0},
    {SDLK_PAGEUP, scan::kPgUp, scan::kPgUp, 132, 0},
    {SDLK_LEFT, scan::kLeft, scan::kLeft, 115, 0},
    {SDLK_RIGHT, scan::kRight, scan::kRight, 116, 0},
    {SDLK_END, scan::kEnd, scan::kEnd, 117, 0},
    {SDLK_DOWN, scan::kDown, scan::kDown, 0, 0},
    {SDLK_PAGEDOWN, scan::kPgDn, scan::kPgDn, 118, 0},
    {SDLK_INSERT, scan::kIns, scan::kIns, 0, 0},
    {SDLK_DELETE, scan::kDel, scan::kDel, 0, 0},
    // The keypad with Num Lock off; with it on, the keypad types digits as text.
    {SDLK_KP_7, scan::kHome, scan::kHome, 119, 0},
    {SDLK_KP_8, scan::kUp, scan::kUp, 0, 0},
    {SDLK_KP_9, scan::kPgUp, scan::kPgUp, 132, 0},
    {SDLK_KP_4, scan::kLeft, scan::kLeft, 115, 0},
    {SDLK_KP_6, scan::kRight, scan::kRight, 116, 0},
    {SDLK_KP_1, scan::kEnd, scan::kEnd, 117, 0},
    {SDLK_KP_2, scan::kDown, scan::kDown, 0, 0},
    {SDLK_KP_3, scan::kPgDn, scan::kPgDn, 118, 0},
    {SDLK_KP_0, scan::kIns, scan::kIns, 0, 0},
    {SDLK_KP_PERIOD, scan::kDel, scan::kDel, 0, 0},
}};

bool IsKeypadDigitOrPoint(SDL_Keycode sym) { return (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD; }

// The PC scan code of a letter or digit key by its place on the keyboard, for Alt with it.
std::optional<std::uint8_t> AltScanCode(SDL_Scancode scancode) {
  // Letters A-Z in the order of SDL's scan codes.
  constexpr std::array<std::uint8_t, 26> kLetters = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kLetters[scancode - SDL_SCANCODE_A];
  // Alt with 1-9, 0, minus and equals gives 120-131.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(120 + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_MINUS) return 130;
  if (scancode == SDL_SCANCODE_EQUALS) return 131;
  return std::nullopt;
}

KeyDown Type(Key key, bool swallowsText = false) { return KeyDown{KeyDown::Action::Type, key, swallowsText}; }

// Ctrl or Alt with a key that would type text: the text never reaches the PC.
KeyDown Nothing(bool swallowsText) { return KeyDown{KeyDown::Action::None, Key{}, swallowsText}; }

}  // namespace

KeyDown TranslateKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool anyAlt = (mod & KMOD_ALT) != 0;
  // Right Alt, and Ctrl with Alt, are AltGr on the layouts that have it: the text decides.
  const bool alt = (mod & KMOD_LALT) != 0 && !ctrl;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool control = ctrl && !anyAlt;

  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if (sym == SDLK_F11 || (enter && anyAlt)) return KeyDown{KeyDown::Action::ToggleFullScreen, Key{}, true};
  if (sym == SDLK_F12) return KeyDown{KeyDown::Action::ToggleMute, Key{}, true};
  // The keypad's Page keys too, with Num Lock off (with it on they are digits).
  const bool pageUp = sym == SDLK_PAGEUP || (sym == SDLK_KP_9 && (mod & KMOD_NUM) == 0);
  const bool pageDown = sym == SDLK_PAGEDOWN || (sym == SDLK_KP_3 && (mod & KMOD_NUM) == 0);
  if (anyAlt && pageUp) return KeyDown{KeyDown::Action::VolumeUp, Key{}, true};
  if (anyAlt && pageDown) return KeyDown{KeyDown::Action::VolumeDown, Key{}, true};
  // Left Alt with L: the right one is AltGr on many layouts, which types text.
  if (alt && sym == SDLK_l) return KeyDown{KeyDown::Action::SwitchLanguage, Key{}, true};
  if (enter) return Type(Key::Character(control ? 10 : 13));
  if (sym == SDLK_BACKSPACE) return Type(Key::Character(control ? 127 : 8));
  if (sym == SDLK_ESCAPE) return Type(Key::Character(27));
  if (sym == SDLK_TAB) return shift ? Type(Key::Extended(15)) : Type(Key::Character(9));

  for (const ExtendedKey& entry : kExtendedKeys) {
    if (entry.sym != sym) continue;
    // With Num Lock on, the keypad's digits and point come as text.
    if (IsKeypadDigitOrPoint(sym) && (mod & KMOD_NUM) != 0) return Nothing(false);
    const std::uint8_t code = anyAlt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shift : entry.plain;
    if (code == 0) return Nothing(false);
    return Type(Key::Extended(code));
  }

  if (alt) {
    if (const auto code = AltScanCode(scancode)) return Type(Key::Extended(*code), true);
    return Nothing(true);
  }
  if (control) {
    // The layout's letter, as the PC's Ctrl gives control codes 1-26.
    if (sym >= SDLK_a && sym <= SDLK_z) return Type(Key::Character(static_cast<std::uint8_t>(sym - SDLK_a + 1)), true);
    return Nothing(true);
  }
  return Nothing(false);
}

std::vector<Key> TranslateText(std::string_view utf8) {
  std::vector<Key> keys;
  for (const char32_t c : DecodeUtf8(utf8)) {
    const std::optional<std::uint8_t> code = Cp437FromCodePoint(c);
    // Control codes come from the key presses themselves, never from text.
    if (code && *code >= 32 && *code != 127) keys.push_back(Key::Character(*code));
  }
  return keys;
}

}  // namespace pc::sdl
