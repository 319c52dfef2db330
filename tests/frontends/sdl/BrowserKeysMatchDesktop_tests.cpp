// The browser page and the desktop window give the program the same key for the same press.
#include <gtest/gtest.h>

#include "frontends/sdl/KeyMap.h"
#include "frontends/web/BrowserKeys.h"

namespace pc {
namespace {

// One physical key press described twice, once as a browser reports it and once as SDL does, so
// that both translations can be run on the same row and their keys compared.
struct SamePress {
  const char* what;
  // As the browser reports it.
  const char* key;
  // The key's place on the keyboard, apart from what the layout makes of it: the row for é has
  // code Semicolon. It also tells the keypad's 4 from the digit row's.
  const char* code;
  // AltGr is written here as Ctrl and Alt together. On the SDL side the AltGr+@ row has left Ctrl
  // with left Alt, and the euro row has the right Alt alone.
  web::KeyModifiers modifiers;
  // As SDL reports it: the press, then the text the layout makes of it (if any).
  SDL_Keycode sym;
  SDL_Scancode scancode;
  Uint16 mod;
  // Null when the press makes no text. Ctrl+C, Alt+X and Alt+comma do carry text, to check that it
  // is dropped rather than typed as a second key.
  const char* text;
};

// The key the desktop window puts in the buffer for a press and its text.
std::optional<Key> DesktopKey(const SamePress& p) {
  const sdl::KeyDown down = sdl::TranslateKeyDown(p.sym, p.scancode, p.mod);
  // A key given by the press itself wins and the text is not looked at: Ctrl+C gives its control
  // code, not the "c" in its row.
  if (down.action == sdl::KeyDown::Action::Type) return down.key;
  // Without the test of swallowsText, Alt+comma would type a comma. F12 and Alt+PgUp end here too,
  // as the window uses them itself.
  if (down.swallowsText || p.text == nullptr) return std::nullopt;
  const std::vector<Key> typed = sdl::TranslateText(p.text);
  // The euro sign has no character in the code page, so its text gives an empty list, and front()
  // may not be called on that.
  if (typed.empty()) return std::nullopt;
  // The first key is enough because each text in the table is a single character.
  return typed.front();
}

// Neither side is compared with a fixed code here, only with the other; the codes themselves are
// checked in the KeyMap tests.
TEST(BrowserKeysMatchDesktop, EveryPressGivesTheSameKey) {
  constexpr web::KeyModifiers none{}, shift{.shift = true}, ctrl{.ctrl = true}, alt{.alt = true},
      altGr{.ctrl = true, .alt = true};
  const SamePress presses[] = {
      {"a", "a", "KeyA", none, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a"},
      {"Shift+a", "A", "KeyA", shift, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A"},
      {"digit", "5", "Digit5", none, SDLK_5, SDL_SCANCODE_5, KMOD_NONE, "5"},
      {"minus", "-", "Minus", none, SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, "-"},
      {"point", ".", "Period", none, SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE, "."},
      {"space", " ", "Space", none, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " "},
      {"é", "é", "Semicolon", none, SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_NONE, "é"},
      {"è", "è", "BracketLeft", none, SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_NONE, "è"},
      {"à", "à", "Quote", none, SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, "à"},
      {"ù", "ù", "Backslash", none, SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_NONE, "ù"},
      {"AltGr+@", "@", "Semicolon", altGr, SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LCTRL | KMOD_LALT, "@"},
      {"Enter", "Enter", "Enter", none, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, nullptr},
      {"Ctrl+Enter", "Enter", "Enter", ctrl, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, nullptr},
      {"Backspace", "Backspace", "Backspace", none, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, nullptr},
      {"Ctrl+Backspace", "Backspace", "Backspace", ctrl, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, nullptr},
      {"Escape", "Escape", "Escape", none, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, nullptr},
      {"Tab", "Tab", "Tab", none, SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, nullptr},
      {"Shift+Tab", "Tab", "Tab", shift, SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, nullptr},
      {"Up", "ArrowUp", "ArrowUp", none, SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, nullptr},
      {"Ctrl+Right", "ArrowRight", "ArrowRight", ctrl, SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LCTRL, nullptr},
      {"Alt+Down", "ArrowDown", "ArrowDown", alt, SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LALT, nullptr},
      {"Ctrl+End", "End", "End", ctrl, SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL, nullptr},
      {"Ctrl+PgDn", "PageDown", "PageDown", ctrl, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, nullptr},
      {"Ins", "Insert", "Insert", none, SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, nullptr},
      {"Del", "Delete", "Delete", none, SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, nullptr},
      {"keypad 4, Num Lock off", "ArrowLeft", "Numpad4", none, SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, nullptr},
      {"keypad 4, Num Lock on", "4", "Numpad4", none, SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NUM, "4"},
      {"F1", "F1", "F1", none, SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, nullptr},
      {"Shift+F2", "F2", "F2", shift, SDLK_F2, SDL_SCANCODE_F2, KMOD_LSHIFT, nullptr},
      {"Ctrl+F9", "F9", "F9", ctrl, SDLK_F9, SDL_SCANCODE_F9, KMOD_LCTRL, nullptr},
      {"Alt+F10", "F10", "F10", alt, SDLK_F10, SDL_SCANCODE_F10, KMOD_LALT, nullptr},
      {"F12", "F12", "F12", none, SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, nullptr},
      {"Shift+F12", "F12", "F12", shift, SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT, nullptr},
      {"Alt+PgUp", "PageUp", "PageUp", alt, SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LALT, nullptr},
      {"Alt+PgDn", "PageDown", "PageDown", alt, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LALT, nullptr},
      {"Ctrl+C", "c", "KeyC", ctrl, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, "c"},
      {"Alt+X", "x", "KeyX", alt, SDLK_x, SDL_SCANCODE_X, KMOD_LALT, "x"},
      {"Alt+0", "0", "Digit0", alt, SDLK_0, SDL_SCANCODE_0, KMOD_LALT, "0"},
      {"Alt+comma", ",", "Comma", alt, SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LALT, ","},
      {"euro", "\xE2\x82\xAC", "KeyE", altGr, SDLK_e, SDL_SCANCODE_E, KMOD_RALT, "\xE2\x82\xAC"},
  };
  for (const SamePress& p : presses) {
    // Where the desktop gives no key, as for F12 or the euro sign, the browser must give none
    // either: two empty optionals are equal. A failed row doesn't stop the rows after it.
    EXPECT_EQ(web::TranslateBrowserKey(p.key, p.code, p.modifiers).key, DesktopKey(p)) << p.what;
  }
}

}  // namespace
}  // namespace pc
