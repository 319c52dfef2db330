// Reads text back from the graphics screen: each 8 x 8 cell matched against the font's glyphs.
#pragma once

#include <string>

#include "platform/Font.h"
#include "platform/Screen.h"

namespace testing_support {

// The character whose glyph fills the cell of row, column in colour 3 on any other colour;
// '?' when no glyph matches. Printable ASCII is tried first, so a blank cell reads ' '.
inline char GraphicsCharAt(const pc::Screen& screen, int row, int column) {
  pc::Glyph cell{};
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      if (screen.Pixel((column - 1) * 8 + dx, (row - 1) * 8 + dy) == 3)
        cell[dy] |= static_cast<std::uint8_t>(0x80 >> dx);
    }
  }
  for (int code = 32; code < 32 + 256; ++code) {
    if (pc::GlyphOf(static_cast<std::uint8_t>(code & 255)) == cell) return static_cast<char>(code & 255);
  }
  return '?';
}

inline std::string GraphicsTextAt(const pc::Screen& screen, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += GraphicsCharAt(screen, row, column + i);
  return text;
}

}  // namespace testing_support
