// Browser key events as the keys a PC keyboard delivers to the type-ahead buffer.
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

// The PC key for a browser key event, from its KeyboardEvent.key value (UTF-8): a character it
// types as its code page 437 code (accented letters included), Enter 13, Backspace 8, Escape 27,
// Tab 9, and the arrows, Home, End, PgUp, PgDn, Ins, Del and F1-F10 as extended keys with the
// PC's scan codes. None for a key the program cannot read (a modifier alone, a dead key, a
// character outside code page 437) and for Ctrl or Cmd combinations, which stay the browser's.
std::optional<Key> KeyForBrowserKey(std::string_view key, KeyModifiers modifiers);

}  // namespace pc::web
