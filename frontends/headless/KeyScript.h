// The key script of the headless runner: lines of keys typed when the program waits, or at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keyboard.h"

namespace pc::headless {

struct ScriptLine {
  enum class When : std::uint8_t { AtWait, AtTime };
  When when = When::AtWait;
  bool relative = false;  // AtTime only: timeMs counts from when the previous line was typed
  int lineNumber = 0;     // in the script file, from 1
  double timeMs = 0;      // AtTime only
  std::vector<Key> keys;  // typed in order
};

// Parses a UTF-8 script. An ordinary line is typed when the program waits for a key; a line
// "@N keys" at N ms from the start, "@+N keys" N ms after the previous line was typed.
// Inside a line {Enter}, {Backspace}, {Esc}, {Tab}, {Space}, {F1}..{F10}, {Up}, {Down}, {Left},
// {Right}, {Home}, {End}, {PgUp}, {PgDn}, {Ins}, {Del} and {{} name keys; any other character
// is its code page 437 key. On a fault, returns nothing with a message in *error.
std::optional<std::vector<ScriptLine>> ParseKeyScript(std::string_view text, std::string* error);

// The key a {Name} of a script stands for, if any.
std::optional<Key> NamedKey(std::string_view name);

}  // namespace pc::headless
