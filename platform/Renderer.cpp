// The renderer: text cells through the font and graphics pixels through the palettes.
#include "platform/Renderer.h"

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

void Put(Image& image, int x, int y, Rgb colour) {
  std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

void RenderText(const Screen& screen, BlinkPhase phase, Image& image) {
  const int columns = screen.columns();
  const bool showCursor = !screen.cursorHidden() && phase.cursorVisible && screen.cursorColumn() <= columns;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const std::uint8_t attribute = screen.AttributeAt(row, column);
      const Rgb foreground = kPalette[attribute & 15];
      const Rgb background = kPalette[(attribute >> 4) & 7];
      const bool hidden = (attribute & 0x80) && !phase.charactersVisible;
      const Glyph& glyph = GlyphOf(screen.CharAt(row, column));
      const bool cursorHere = showCursor && row == screen.cursorRow() && column == screen.cursorColumn();
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
          bool lit = !hidden && (glyph[dy] & (0x80 >> dx));
          if (cursorHere && dy >= kCursorFirstRow) lit = true;
          Put(image, (column - 1) * 8 + dx, (row - 1) * 8 + dy, lit ? foreground : background);
        }
      }
    }
  }
}

void RenderGraphics(const Screen& screen, Image& image) {
  Rgb colours[4] = {kPalette[screen.graphicsBackground()]};
  for (int i = 0; i < 3; ++i) colours[i + 1] = kPalette[kGraphicsPalettes[screen.palette()][i]];
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) Put(image, x, y, colours[screen.Pixel(x, y)]);
  }
}

}  // namespace

Rgb PaletteColour(int colour) { return kPalette[colour & 15]; }

Rgb BorderColour(const Screen& screen) { return screen.mode() == ScreenMode::Text ? kPalette[screen.border()] : Rgb{}; }

Image RenderScreen(const Screen& screen, BlinkPhase phase) {
  Image image;
  image.width = screen.mode() == ScreenMode::Text ? screen.columns() * 8 : kGraphicsWidth;
  image.height = kGraphicsHeight;
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  if (screen.mode() == ScreenMode::Text) {
    RenderText(screen, phase, image);
  } else {
    RenderGraphics(screen, image);
  }
  return image;
}

}  // namespace pc
