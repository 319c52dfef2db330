// The renderer: text cells through the font and graphics pixels through the palettes.
#include "platform/Renderer.h"

#include <array>
#include <bit>
#include <cstring>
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

// For each row of a glyph's dots, the eight bytes of its pixels with 0xFF where a dot is lit, the
// leftmost pixel first.
constexpr std::array<std::uint64_t, 256> kLitBytes = [] {
  std::array<std::uint64_t, 256> bytes{};
  for (unsigned dots = 0; dots < 256; ++dots) {
    std::uint8_t pixels[8] = {};
    for (int dx = 0; dx < 8; ++dx) pixels[dx] = (dots & (0x80u >> dx)) ? 0xFF : 0;
    for (int dx = 7; dx >= 0; --dx) bytes[dots] = (bytes[dots] << 8) | pixels[dx];  // memory order
  }
  return bytes;
}();

void RenderText(const Screen& screen, BlinkPhase phase, IndexedImage& image) {
  static_assert(std::endian::native == std::endian::little, "kLitBytes holds the pixels in little-endian order");
  const int columns = screen.columns();
  const bool showCursor = !screen.cursorHidden() && phase.cursorVisible && screen.cursorColumn() <= columns;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const std::uint8_t attribute = screen.AttributeAt(row, column);
      // The colours in every byte of a word: a row of the cell is the background with the
      // foreground where the dots are lit.
      const std::uint64_t foreground = (attribute & 15) * 0x0101010101010101u;
      const std::uint64_t background = ((attribute >> 4) & 7) * 0x0101010101010101u;
      const bool hidden = (attribute & 0x80) && !phase.charactersVisible;
      const Glyph& glyph = GlyphOf(screen.CharAt(row, column));
      const bool cursorHere = showCursor && row == screen.cursorRow() && column == screen.cursorColumn();
      for (int dy = 0; dy < 8; ++dy) {
        unsigned dots = hidden ? 0u : glyph[dy];
        if (cursorHere && dy >= kCursorFirstRow) dots = 0xFF;
        const std::uint64_t pixels = background ^ ((foreground ^ background) & kLitBytes[dots]);
        std::memcpy(PixelAt(image, (column - 1) * 8, (row - 1) * 8 + dy), &pixels, sizeof pixels);
      }
    }
  }
}

void RenderGraphics(const Screen& screen, IndexedImage& image) {
  std::uint8_t colours[4] = {static_cast<std::uint8_t>(screen.graphicsBackground() & 15)};
  for (int i = 0; i < 3; ++i) colours[i + 1] = static_cast<std::uint8_t>(kGraphicsPalettes[screen.palette()][i]);
  // The four pixels of every byte of screen memory, the leftmost in its top two bits.
  std::array<std::array<std::uint8_t, 4>, 256> quads{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int p = 0; p < 4; ++p)
      quads[static_cast<std::size_t>(byte)][static_cast<std::size_t>(p)] = colours[(byte >> (6 - 2 * p)) & 3];
  }
  const std::span<const std::uint8_t> memory = screen.memory();
  for (int y = 0; y < kGraphicsHeight; ++y) {
    const std::uint8_t* bytes = &memory[static_cast<std::size_t>(Screen::PixelByteOffset(0, y))];
    std::uint8_t* p = PixelAt(image, 0, y);
    for (int b = 0; b < kGraphicsBytesPerRow; ++b, p += 4) std::memcpy(p, quads[bytes[b]].data(), 4);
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
