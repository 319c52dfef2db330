// Browser key events as the keys a PC keyboard delivers to the type-ahead buffer, with the
// same codes as the desktop window gives.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Keyboard.h"

namespace pc::web {

// The modifier keys held with a key event.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// What a key press does.
struct BrowserKeyDown {
  std::optional<Key> key;  // the key the PC receives, if any
  bool handled = false;    // the page takes the press: the browser does nothing of its own with it
  bool operator==(const BrowserKeyDown&) const = default;
};

// A key press by its KeyboardEvent.key (what the layout makes of it, UTF-8) and .code (where it
// is on the keyboard). A typed character is its code page 437 code, accented letters included;
// Enter 13 (Ctrl+Enter 10), Backspace 8 (Ctrl+Backspace 127), Escape 27, Tab 9; F1-F10, the
// arrows, Home, End, PgUp, PgDn, Ins, Del as extended keys with the PC's scan codes for them
// alone and with Shift, Ctrl or Alt; Ctrl with a letter its control code 1-26; Alt with a
// letter or digit its extended code. AltGr (Ctrl with Alt) types what the layout gives. Cmd
// combinations, F11, F12 and Ctrl with anything but a letter stay the browser's.
BrowserKeyDown TranslateBrowserKey(std::string_view key, std::string_view code, KeyModifiers modifiers);

}  // namespace pc::web
