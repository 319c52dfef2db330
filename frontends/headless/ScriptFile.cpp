// Reading of the key-script file, with a bound on its size and on its lines.
#include "frontends/headless/ScriptFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "texts/Texts.h"

namespace pc::headless {
namespace {

// Loads a key script into memory within fixed bounds and hands it to ParseKeyScript. Size is
// checked while reading and the line count before parsing, so an oversized input is refused early.
// Each failure passes through one helper that puts the path before the problem, and the file
// closes itself on every way out.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::vector<ScriptLine>> ReadKeyScriptFile(const std::string& path, std::string* error) {
  const auto fail = [&](const std::string& problem) {
    *error = path + ": " + problem;
    return std::nullopt;
  };
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return fail(texts::Format(texts::Msg::KeysCannotOpen, {std::strerror(errno)}));
  struct stat status {};
  if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    return fail(texts::String(texts::Msg::KeysIsFolder));
  }
  // Read by pieces, so that an endless input (a device, a pipe) stops at the bound.
  std::string text;
  std::array<char, 64 * 1024> piece;
  for (;;) {
    // The one byte over the bound shows that a file goes on: after exactly 16777216 bytes one more
    // is asked for, and getting it means too big. The bound check below keeps this from reaching
    // zero.
    const std::size_t wanted = std::min(piece.size(), kMaxScriptBytes + 1 - text.size());
    const std::size_t got = std::fread(piece.data(), 1, wanted, file.get());
    // Kept at once, before a later call can change it.
    const int readErrno = errno;
    if (got < wanted && std::ferror(file.get())) {
      return fail(texts::Format(texts::Msg::KeysReadError, {std::strerror(readErrno)}));
    }
    text.append(piece.data(), got);
    if (text.size() > kMaxScriptBytes) {
      return fail(texts::Format(texts::Msg::KeysTooBig, {std::to_string(kMaxScriptBytes)}));
    }
    if (got < wanted) break;
  }
  // A last line without a newline counts too: "a\nb" is 2 lines, "a\n" is 1, as ParseKeyScript
  // splits them.
  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
  if (lines > kMaxScriptLines) {
    return fail(texts::Format(texts::Msg::KeysTooManyLines, {std::to_string(kMaxScriptLines)}));
  }
  std::string parseError;
  auto script = ParseKeyScript(text, &parseError);
  if (!script) return fail(parseError);
  return script;
}

}  // namespace pc::headless
