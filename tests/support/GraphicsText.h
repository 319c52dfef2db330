// Reads text back from the graphics screen: each 8 x 8 cell matched against the font's glyphs.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Whether the glyph of a character is drawn in colour 3, and nothing else, in the 8 x 8 pixels
// from (x, y), anywhere on the screen (not only on the cells' grid).
inline bool GlyphAtPixel(const pc::Screen& screen, int x, int y, char c) {
  const pc::Glyph& glyph = pc::GlyphOf(static_cast<std::uint8_t>(c));
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      const bool lit = (glyph[static_cast<std::size_t>(dy)] & (0x80 >> dx)) != 0;
      if ((screen.Pixel(x + dx, y + dy) == 3) != lit) return false;
    }
  }
  return true;
}

// The words of the characters given drawn with their top at pixel row y, wherever they start
// across from x = first to last: each with the x of its left pixel.
inline std::vector<std::pair<int, std::string>> GraphicsWordsAtPixelRow(const pc::Screen& screen, int y, int first,
                                                                        int last, std::string_view characters) {
  std::vector<std::pair<int, std::string>> words;
  int x = first;
  while (x + 7 <= last) {
    std::string word;
    int at = x;
    for (bool found = true; found && at + 7 <= last;) {
      found = false;
      for (const char c : characters) {
        if (GlyphAtPixel(screen, at, y, c)) {
          word += c;
          at += 8;
          found = true;
          break;
        }
      }
    }
    if (word.empty()) {
      ++x;
      continue;
    }
    words.push_back({x, word});
    x = at;
  }
  return words;
}

}  // namespace testing_support
