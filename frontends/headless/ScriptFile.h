// The key-script file of the headless runner: read with a bound, then parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "frontends/headless/KeyScript.h"

namespace pc::headless {

// The longest key-script file the runner reads: far above any real script (a game of 160 s
// typed by hand is some 3200 lines, about 20 KiB). A longer file is refused.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;
// The most lines a key script holds: each line costs memory however short it is.
inline constexpr std::size_t kMaxScriptLines = std::size_t{1} << 20;

// Reads the key script at path, never more than kMaxScriptBytes and one byte, and parses it.
// On a fault (a folder, a file that cannot be opened or read, one too long, a malformed line)
// returns nothing with a message that names the file and the problem.
std::optional<std::vector<ScriptLine>> ReadKeyScriptFile(const std::string& path, std::string* error);

}  // namespace pc::headless
