// Host keys into the PC's codes: what each key press gives, and what typed text gives.
#include <gtest/gtest.h>

#include "frontends/sdl/KeyMap.h"

namespace pc::sdl {
namespace {

using Action = KeyDown::Action;

// The press gives a key at once. Letters with Ctrl or Alt pass true for swallowsText, so that the
// text which may follow the same press isn't typed as well.
KeyDown Typed(Key key, bool swallowsText = false) { return KeyDown{Action::Type, key, swallowsText}; }
// With swallowsText false the press leaves its character to the text that follows, as a plain
// letter does. With true both the press and its text are dropped, as for Ctrl+1 and Alt+comma.
KeyDown Nothing(bool swallowsText = false) { return KeyDown{Action::None, Key{}, swallowsText}; }
// The program gets no key from a full screen switch, so Alt+Enter must not reach it as an Enter.
KeyDown Toggle() { return KeyDown{Action::ToggleFullScreen, Key{}, true}; }
// The window's own commands, such as mute and volume: the key stays empty and the text is
// swallowed, so the running program notices nothing.
KeyDown Window(Action action) { return KeyDown{action, Key{}, true}; }

struct Press {
  const char* what;
  // The key as the layout names it. Ctrl with a letter goes by this one: SDLK_a gives 1 and SDLK_z
  // gives 26.
  SDL_Keycode sym;
  // The key's place on the keyboard. Alt with a letter goes by this one: SDLK_a on the place of Q
  // gives 16, the code of Alt+Q, and not the 30 of Alt+A.
  SDL_Scancode scancode;
  // Left and right modifiers are separate bits, and the difference matters: left Alt+L switches
  // the language, while right Alt+L is AltGr and stays text. Num Lock is a bit here as well, and
  // must not disturb the arrow keys.
  Uint16 mod;
  KeyDown expected;
};

// The function keys run in steps of one within each modifier: F1 is 59, so F10 is 59 + 9 = 68, and
// Alt+1 is 120, so Alt+0, the tenth key, is 129. The rows for the ends of such a run catch a wrong
// base or a slip of one.
TEST(KeyMap, KeyPressesGiveThePcCodes) {
  // Many rows come in pairs where one modifier turns the result: keypad 8 is the Up arrow without
  // Num Lock and text with it, and Page Up is a PC key with Ctrl but the volume with Alt. Ctrl and
  // Alt held together count as AltGr, so that press is left to its text, unlike either one alone.
  const Press presses[] = {
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Typed(Key::Character(13))},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, Typed(Key::Character(13))},
      {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, Typed(Key::Character(10))},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, Typed(Key::Character(8))},
      {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, Typed(Key::Character(27))},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, Typed(Key::Character(9))},
      {"Shift+Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, Typed(Key::Extended(15))},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, Typed(Key::Extended(scan::kLeft))},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, Typed(Key::Extended(scan::kRight))},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, Typed(Key::Extended(scan::kUp))},
      {"Down with Num Lock", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NUM, Typed(Key::Extended(scan::kDown))},
      {"Shift+Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_RSHIFT, Typed(Key::Extended(scan::kDown))},
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, Typed(Key::Extended(scan::kHome))},
      {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, Typed(Key::Extended(scan::kEnd))},
      {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, Typed(Key::Extended(scan::kPgUp))},
      {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Typed(Key::Extended(scan::kPgDn))},
      {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, Typed(Key::Extended(scan::kIns))},
      {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, Typed(Key::Extended(scan::kDel))},
      {"Ctrl+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_RCTRL, Typed(Key::Extended(115))},
      {"Ctrl+Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL, Typed(Key::Extended(119))},
      {"Alt+Left: nothing on the PC", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT, Nothing()},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, Typed(Key::Extended(59))},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, Typed(Key::Extended(68))},
      {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, Typed(Key::Extended(84))},
      {"Ctrl+F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL, Typed(Key::Extended(98))},
      {"Alt+F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_LALT, Typed(Key::Extended(113))},
      {"F12: the sound off or on", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, Window(Action::ToggleMute)},
      {"Shift+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT, Window(Action::ToggleMute)},
      {"Ctrl+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_RCTRL, Window(Action::ToggleMute)},
      {"Alt+Page Up: volume up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LALT, Window(Action::VolumeUp)},
      {"Alt+Page Down: volume down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LALT, Window(Action::VolumeDown)},
      {"AltGr+Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_RALT, Window(Action::VolumeUp)},
      {"Alt+keypad 9, Num Lock off", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_LALT, Window(Action::VolumeUp)},
      {"Alt+keypad 3, Num Lock off", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_LALT, Window(Action::VolumeDown)},
      {"Alt+keypad 3, Num Lock on: text", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_LALT | KMOD_NUM, Nothing()},
      {"Ctrl+Page Up: the PC's own", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, Typed(Key::Extended(132))},
      {"keypad 3, Num Lock off", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, Typed(Key::Extended(scan::kPgDn))},
      {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, Typed(Key::Extended(scan::kUp))},
      {"keypad point, Num Lock off", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE,
       Typed(Key::Extended(scan::kDel))},
      {"keypad 8, Num Lock on: text", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, Nothing()},
      {"a letter: text", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, Nothing()},
      {"Shift+letter: text", SDLK_e, SDL_SCANCODE_E, KMOD_LSHIFT, Nothing()},
      {"AltGr on the right Alt: text", SDLK_e, SDL_SCANCODE_E, KMOD_RALT, Nothing()},
      {"Alt+L: the next language", SDLK_l, SDL_SCANCODE_L, KMOD_LALT, Window(Action::SwitchLanguage)},
      {"AltGr+L: text", SDLK_l, SDL_SCANCODE_L, KMOD_RALT, Nothing()},
      {"AltGr as Ctrl+Alt: text", SDLK_e, SDL_SCANCODE_E, KMOD_LCTRL | KMOD_LALT, Nothing()},
      {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, Typed(Key::Character(1), true)},
      {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, Typed(Key::Character(26), true)},
      {"Ctrl+1: nothing", SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, Nothing(true)},
      {"Alt+A", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, Typed(Key::Extended(30), true)},
      {"Alt+Q, by the key's place", SDLK_a, SDL_SCANCODE_Q, KMOD_LALT, Typed(Key::Extended(16), true)},
      {"Alt+M", SDLK_m, SDL_SCANCODE_M, KMOD_LALT, Typed(Key::Extended(50), true)},
      {"Alt+1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, Typed(Key::Extended(120), true)},
      {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, Typed(Key::Extended(129), true)},
      {"Alt+comma: nothing", SDLK_COMMA, SDL_SCANCODE_COMMA, KMOD_LALT, Nothing(true)},
      {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, Toggle()},
      {"Shift+F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_LSHIFT, Toggle()},
      {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, Toggle()},
      {"right Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, Toggle()},
      {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT, Toggle()},
      {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, Nothing()},
  };
  for (const Press& press : presses) {
    const KeyDown got = TranslateKeyDown(press.sym, press.scancode, press.mod);
    // The message gives the action and both codes as numbers, but not swallowsText. When those
    // numbers look right and the row still fails, that flag is the one to check.
    EXPECT_EQ(got, press.expected) << press.what << ": action " << static_cast<int>(got.action) << " code "
                                   << int{got.key.code} << " scan " << int{got.key.scanCode};
  }
}

// Text arrives as UTF-8 and may hold several characters, so one call can give several keys, one or
// none.
TEST(KeyMap, TypedTextGivesCodePage437Characters) {
  struct Case {
    const char* utf8;
    // The keys in the order of the characters. An empty list means that the text types nothing,
    // with no substitute character in its place.
    std::vector<Key> keys;
  };
  // The accented letters take two bytes in UTF-8 and must give one key each: the ten bytes of the
  // five grave vowels give five keys, from 0x85 to 0x97. É and È are both here because the code
  // page has only the first, so a capital can't be taken to exist because its small letter does.
  const Case cases[] = {
      {"a", {Key::Character('a')}},
      {"Z", {Key::Character('Z')}},
      {" ", {Key::Character(' ')}},
      {"5", {Key::Character('5')}},
      {"\xC3\xA9", {Key::Character(0x82)}},         // é
      {"\xC3\xA0\xC3\xA8\xC3\xAC\xC3\xB2\xC3\xB9",  // à è ì ò ù
       {Key::Character(0x85), Key::Character(0x8A), Key::Character(0x8D), Key::Character(0x95), Key::Character(0x97)}},
      {"\xC3\xA1\xC3\xAD\xC3\xB3\xC3\xBA",  // á í ó ú
       {Key::Character(0xA0), Key::Character(0xA1), Key::Character(0xA2), Key::Character(0xA3)}},
      {"\xC2\xA3", {Key::Character(0x9C)}},  // £
      {"\xE2\x82\xAC", {}},                  // € is not in the code page
      {"\xC3\x89", {Key::Character(0x90)}},  // É
      {"\xC3\x88", {}},                      // È is not either
      {"~", {Key::Character('~')}},
  };
  // Whole lists are compared, so a missing, extra or misplaced key fails the case.
  for (const Case& c : cases) EXPECT_EQ(TranslateText(c.utf8), c.keys) << c.utf8;
}

}  // namespace
}  // namespace pc::sdl
