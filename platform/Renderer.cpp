// The renderer: text cells through the font and graphics pixels through the palettes.
#include "platform/Renderer.h"

#include <span>

#include "platform/Font.h"

namespace pc {
namespace {

constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Text colours shown by pixel values 1 to 3 in the two graphics palettes.
constexpr int kGraphicsPalettes[2][3] = {{2, 4, 6}, {3, 5, 7}};

// The cursor is an underline on the cell's two lowest pixel rows.
constexpr int kCursorFirstRow = 6;

std::uint8_t* PixelAt(IndexedImage& image, int x, int y) {
  return &image.colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x)];
}

void RenderText(const Screen& screen, BlinkPhase phase, IndexedImage& image) {
  const int columns = screen.columns();
  const bool showCursor = !screen.cursorHidden() && phase.cursorVisible && screen.cursorColumn() <= columns;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const std::uint8_t attribute = screen.AttributeAt(row, column);
      const auto foreground = static_cast<std::uint8_t>(attribute & 15);
      const auto background = static_cast<std::uint8_t>((attribute >> 4) & 7);
      const bool hidden = (attribute & 0x80) && !phase.charactersVisible;
      const Glyph& glyph = GlyphOf(screen.CharAt(row, column));
      const bool cursorHere = showCursor && row == screen.cursorRow() && column == screen.cursorColumn();
      for (int dy = 0; dy < 8; ++dy) {
        // The dots lit on this pixel row of the cell, the leftmost in the top bit.
        unsigned dots = hidden ? 0u : glyph[dy];
        if (cursorHere && dy >= kCursorFirstRow) dots = 0xFF;
        std::uint8_t* p = PixelAt(image, (column - 1) * 8, (row - 1) * 8 + dy);
        for (int dx = 0; dx < 8; ++dx) p[dx] = (dots & (0x80u >> dx)) ? foreground : background;
      }
    }
  }
}

void RenderGraphics(const Screen& screen, IndexedImage& image) {
  std::uint8_t colours[4] = {static_cast<std::uint8_t>(screen.graphicsBackground() & 15)};
  for (int i = 0; i < 3; ++i) colours[i + 1] = static_cast<std::uint8_t>(kGraphicsPalettes[screen.palette()][i]);
  const std::span<const std::uint8_t> memory = screen.memory();
  for (int y = 0; y < kGraphicsHeight; ++y) {
    const std::uint8_t* bytes = &memory[static_cast<std::size_t>(Screen::PixelByteOffset(0, y))];
    std::uint8_t* p = PixelAt(image, 0, y);
    for (int b = 0; b < kGraphicsBytesPerRow; ++b) {
      // Four pixels a byte, the leftmost in the top two bits.
      for (int shift = 6; shift >= 0; shift -= 2) *p++ = colours[(bytes[b] >> shift) & 3];
    }
  }
}

}  // namespace

Rgb PaletteColour(int colour) { return kPalette[colour & 15]; }

Rgb BorderColour(const Screen& screen) { return screen.mode() == ScreenMode::Text ? kPalette[screen.border()] : Rgb{}; }

IndexedImage RenderScreenColours(const Screen& screen, BlinkPhase phase) {
  IndexedImage image;
  image.width = screen.mode() == ScreenMode::Text ? screen.columns() * 8 : kGraphicsWidth;
  image.height = kGraphicsHeight;
  image.colours.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  if (screen.mode() == ScreenMode::Text) {
    RenderText(screen, phase, image);
  } else {
    RenderGraphics(screen, image);
  }
  return image;
}

Image RenderScreen(const Screen& screen, BlinkPhase phase) {
  const IndexedImage colours = RenderScreenColours(screen, phase);
  Image image;
  image.width = colours.width;
  image.height = colours.height;
  image.rgb.resize(colours.colours.size() * 3);
  std::uint8_t* p = image.rgb.data();
  for (const std::uint8_t colour : colours.colours) {
    const Rgb& rgb = kPalette[colour];
    p[0] = rgb.r;
    p[1] = rgb.g;
    p[2] = rgb.b;
    p += 3;
  }
  return image;
}

}  // namespace pc
