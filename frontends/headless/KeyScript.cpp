// Parsing of key scripts.
#include "frontends/headless/KeyScript.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Cp437.h"
#include "texts/Texts.h"

namespace pc::headless {
namespace {

// Turns the text of a key script into lines of keys, all or nothing. ParseKeyScript cuts the text
// at each newline, decodes the line from UTF-8, takes off an optional time prefix and hands the
// rest to ParseKeys, which looks up braced names through NamedKey and maps other characters to
// code page 437. The first fault ends the parse with a message holding the line's number, and the
// lines already parsed are dropped.
struct NamedKeyEntry {
  std::string_view name;
  Key key;
};

constexpr std::array<NamedKeyEntry, 26> kNamedKeys = {
    {{"Enter", Key{13, 0, false}},        {"Backspace", Key{8, 0, false}},
     {"Esc", Key{27, 0, false}},          {"Tab", Key{9, 0, false}},
     {"Space", Key{32, 0, false}},        {"{", Key{'{', 0, false}},
     {"F1", Key{0, scan::kF1, true}},     {"F2", Key{0, scan::kF1 + 1, true}},
     {"F3", Key{0, scan::kF1 + 2, true}}, {"F4", Key{0, scan::kF1 + 3, true}},
     {"F5", Key{0, scan::kF1 + 4, true}}, {"F6", Key{0, scan::kF1 + 5, true}},
     {"F7", Key{0, scan::kF1 + 6, true}}, {"F8", Key{0, scan::kF1 + 7, true}},
     {"F9", Key{0, scan::kF1 + 8, true}}, {"F10", Key{0, scan::kF1 + 9, true}},
     {"Up", Key{0, scan::kUp, true}},     {"Down", Key{0, scan::kDown, true}},
     {"Left", Key{0, scan::kLeft, true}}, {"Right", Key{0, scan::kRight, true}},
     {"Home", Key{0, scan::kHome, true}}, {"End", Key{0, scan::kEnd, true}},
     {"PgUp", Key{0, scan::kPgUp, true}}, {"PgDn", Key{0, scan::kPgDn, true}},
     {"Ins", Key{0, scan::kIns, true}},   {"Del", Key{0, scan::kDel, true}}}};

bool ParseKeys(std::u32string_view text, int lineNumber, std::vector<Key>* keys, std::string* error) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'{') {
      // The search starts two places on, so a name has at least one character and may itself be a
      // brace: in "{{}" the opening is at 0, the close at 2 and the name is "{".
      const std::size_t close = text.find(U'}', i + 2);
      std::string name;
      if (close != std::u32string_view::npos) {
        // A character beyond ASCII becomes '?', which no name in the table holds, so the lookup
        // fails.
        for (std::size_t k = i + 1; k < close; ++k) name += static_cast<char>(text[k] < 0x80 ? text[k] : '?');
      }
      const std::optional<Key> key = close == std::u32string_view::npos ? std::nullopt : NamedKey(name);
      if (!key) {
        *error = texts::Format(texts::Msg::KeysUnknownName, {std::to_string(lineNumber)});
        return false;
      }
      keys->push_back(*key);
      // The loop's own increment then steps past the closing brace.
      i = close;
      continue;
    }
    const std::optional<std::uint8_t> code = Cp437FromCodePoint(text[i]);
    // Code 0 is refused too: a zero character marks the keys known by scan code, as in the table
    // above.
    if (!code || *code == 0) {
      *error = texts::Format(texts::Msg::KeysNoSuchKey, {std::to_string(lineNumber)});
      return false;
    }
    keys->push_back(Key::Character(*code));
  }
  return true;
}

}  // namespace

std::optional<Key> NamedKey(std::string_view name) {
  for (const NamedKeyEntry& entry : kNamedKeys) {
    // The match is exact, case included: "enter" finds nothing.
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

std::optional<std::vector<ScriptLine>> ParseKeyScript(std::string_view text, std::string* error) {
  std::vector<ScriptLine> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A newline at the very end leaves nothing to go on with, so "a\n" is one line, while an empty
    // line in between still gives an entry without keys.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::vector<char32_t> decoded = DecodeUtf8(raw);
    std::u32string_view rest(decoded.data(), decoded.size());
    ScriptLine line;
    line.lineNumber = lineNumber;
    if (!rest.empty() && rest[0] == U'@') {
      line.when = ScriptLine::When::AtTime;
      rest.remove_prefix(1);
      if (!rest.empty() && rest[0] == U'+') {
        line.relative = true;
        rest.remove_prefix(1);
      }
      std::size_t digits = 0;
      double ms = 0;
      // Twelve digits at most, which a double holds exactly; a thirteenth is left over and fails
      // the check below.
      while (digits < rest.size() && rest[digits] >= U'0' && rest[digits] <= U'9' && digits < 12) {
        ms = ms * 10 + static_cast<double>(rest[digits] - U'0');
        ++digits;
      }
      if (digits == 0 || (digits < rest.size() && rest[digits] != U' ')) {
        *error = texts::Format(texts::Msg::KeysPauseNeedsTime, {std::to_string(lineNumber)});
        return std::nullopt;
      }
      line.timeMs = ms;
      // Just one blank goes with the time: in "@50  a" the second is typed before the a.
      rest.remove_prefix(digits);
      if (!rest.empty()) rest.remove_prefix(1);  // the blank that separates
    }
    if (!ParseKeys(rest, lineNumber, &line.keys, error)) return std::nullopt;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pc::headless
