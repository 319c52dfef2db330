// Builds the glyph table once from the font's readable art.
#include "platform/Font.h"

#include <cassert>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pc {
namespace {

// Turns the included art text into 256 glyphs of eight row bytes. The text is parsed on the first
// call of GlyphOf, and later calls only index the finished table.
static const char kFontArt[] =
#include "platform/FontArt.inc"
    ;

std::array<Glyph, 256> ParseFontArt() {
  // Zeroed first, so a code without art has a blank glyph.
  std::array<Glyph, 256> glyphs{};
  std::string_view art(kFontArt);
  int code = -1;
  int row = 0;
  while (!art.empty()) {
    const auto end = art.find('\n');
    std::string_view line = art.substr(0, end);
    art = end == std::string_view::npos ? std::string_view() : art.substr(end + 1);
    if (line.empty()) continue;
    if (line.substr(0, 2) == "0x") {
      // The two hex digits are copied because strtol needs a terminated string.
      code = static_cast<int>(std::strtol(std::string(line.substr(2, 2)).c_str(), nullptr, 16));
      row = 0;
      continue;
    }
    assert(code >= 0 && code < 256 && row < 8 && line.size() == 8);
    std::uint8_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      // The leftmost character sets bit 7: "##......" gives C0.
      if (line[i] == '#') bits |= static_cast<std::uint8_t>(0x80 >> i);
    }
    glyphs[code][row++] = bits;
  }
  return glyphs;
}

}  // namespace

const Glyph& GlyphOf(std::uint8_t code) {
  static const std::array<Glyph, 256> glyphs = ParseFontArt();
  return glyphs[code];
}

}  // namespace pc
