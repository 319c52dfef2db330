// The keys of the host keyboard as the PC delivers them: code page 437 characters for what a
// key types, control codes, and extended keys as code 0 with the PC's scan code.
#pragma once

#include <string_view>
#include <vector>

#include <SDL_keyboard.h>

#include "platform/Keyboard.h"

namespace pc::sdl {

// What a key press does. Printable characters are not made here but from the text the host's
// layout and input method produce (TranslateText), so that every layout types its own letters.
struct KeyDown {
  // The window's own keys (full screen, sound) never reach the PC: no layout types anything
  // with them, and the PC's keyboard gave nothing for them (it had F1 to F10, and no code for
  // Alt with Page Up or Page Down).
  enum class Action { None, Type, ToggleFullScreen, ToggleMute, VolumeUp, VolumeDown, SwitchLanguage };
  Action action = Action::None;
  Key key;                    // Action::Type only
  bool swallowsText = false;  // the text the host makes of this press is not typed
  bool operator==(const KeyDown&) const = default;
};

// A key pressed (or repeated by the host) with the modifiers held. Left Alt is the PC's Alt;
// Right Alt is left to the layout, where it is AltGr. Ctrl with Alt is AltGr as well.
// F11 and Alt+Enter switch full screen; F12 switches the sound off and on; Alt+Page Up and
// Alt+Page Down step the volume up and down.
KeyDown TranslateKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

// The keys of a text the host typed (UTF-8): one per character that code page 437 has.
std::vector<Key> TranslateText(std::string_view utf8);

}  // namespace pc::sdl
