// The renderer: text cells through the font and the palette, graphics pixels through the palettes.
#include <gtest/gtest.h>

#include "platform/Font.h"
#include "platform/Renderer.h"

namespace pc {
namespace {

// Renders small screens to images and compares chosen pixels with the palette's colours. At reads
// a pixel and Same compares two colours, while LitAndUnlit finds in the font which pixels of a
// character to look at, so the tests hold no glyph shapes of their own. The text tests turn a row
// and a column into pixels by the 8 by 8 cell. Where the cursor is not under test, it is hidden
// before the glyph is checked.
Rgb At(const Image& image, int x, int y) {
  // Three bytes a pixel, row after row: in an image 320 wide, pixel (3, 1) starts at byte (320 +
  // 3) * 3 = 969.
  const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return Rgb{p[0], p[1], p[2]};
}

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The first lit and the first unlit pixel of a glyph.
void LitAndUnlit(std::uint8_t code, int* litX, int* litY, int* darkX, int* darkY) {
  const Glyph& glyph = GlyphOf(code);
  *litX = *darkX = -1;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The high bit of a glyph's row is its leftmost pixel.
      const bool lit = glyph[y] & (0x80 >> x);
      if (lit && *litX < 0) *litX = x, *litY = y;
      // Stopping at row 5 keeps the unlit pixel off the cell's bottom row, where the cursor's
      // underline is drawn.
      if (!lit && *darkX < 0 && y < 6) *darkX = x, *darkY = y;
    }
  }
}

TEST(Renderer, TextScreensHaveTheirNativeSize) {
  Screen screen;
  screen.SetWidth(80);
  // Eight pixels a column: 80 columns make 640, 40 make 320, and 25 rows make the height of 200.
  EXPECT_EQ(RenderScreen(screen).width, 640);
  screen.SetWidth(40);
  const Image image = RenderScreen(screen);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
}

TEST(Renderer, ACellShowsItsGlyphInForegroundOnBackground) {
  Screen screen;
  screen.SetWidth(40);
  screen.SetCursorHidden(true);
  screen.SetTextColours(14, 1, 0);
  screen.Locate(2, 3);
  screen.PutText("A");
  int lx, ly, dx, dy;
  LitAndUnlit('A', &lx, &ly, &dx, &dy);
  const Image image = RenderScreen(screen);
  // Row 2, column 3 has its top left pixel at x = (3 - 1) * 8 = 16 and y = (2 - 1) * 8 = 8.
  EXPECT_TRUE(Same(At(image, 16 + lx, 8 + ly), PaletteColour(14)));
  EXPECT_TRUE(Same(At(image, 16 + dx, 8 + dy), PaletteColour(1)));
}

TEST(Renderer, ABlinkingCharacterDisappearsInTheHiddenPhase) {
  Screen screen;
  screen.SetWidth(40);
  screen.SetCursorHidden(true);
  // Adding 16 to the foreground makes it blink; the colour shown is still 15.
  screen.SetTextColours(16 + 15, 4, 0);
  screen.PutText("A");
  int lx, ly, dx, dy;
  LitAndUnlit('A', &lx, &ly, &dx, &dy);
  EXPECT_TRUE(Same(At(RenderScreen(screen, {true, true}), lx, ly), PaletteColour(15)));
  // The first flag is the phase of blinking characters, the second that of the cursor. In the
  // hidden phase even a lit pixel of the glyph takes the background's colour.
  EXPECT_TRUE(Same(At(RenderScreen(screen, {false, true}), lx, ly), PaletteColour(4)));
}

TEST(Renderer, TheCursorIsAnUnderlineUnlessHidden) {
  Screen screen;
  screen.SetWidth(40);
  screen.SetTextColours(7, 0, 0);
  screen.Locate(5, 10);
  // The cell of row 5, column 10 starts at (72, 32); its last pixel row, y = 39, carries the
  // underline.
  EXPECT_TRUE(Same(At(RenderScreen(screen), 9 * 8 + 3, 4 * 8 + 7), PaletteColour(7)));
  EXPECT_TRUE(Same(At(RenderScreen(screen, {true, false}), 9 * 8 + 3, 4 * 8 + 7), PaletteColour(0)));
  screen.SetCursorHidden(true);
  EXPECT_TRUE(Same(At(RenderScreen(screen), 9 * 8 + 3, 4 * 8 + 7), PaletteColour(0)));
}

TEST(Renderer, GraphicsPixelsShowTheBackgroundAndThePaletteColours) {
  Screen screen;
  screen.SelectGraphics();
  screen.SetGraphicsColours(4, 0);
  for (int v = 0; v < 4; ++v) screen.SetPixel(v, 0, v);
  Image image = RenderScreen(screen);
  EXPECT_TRUE(Same(At(image, 0, 0), PaletteColour(4)));  // background red
  EXPECT_TRUE(Same(At(image, 1, 0), PaletteColour(2)));  // green
  EXPECT_TRUE(Same(At(image, 2, 0), PaletteColour(4)));  // red
  EXPECT_TRUE(Same(At(image, 3, 0), PaletteColour(6)));  // brown
  // The pixels are not set again: the screen holds values 0 to 3, and new colours alone change how
  // they show. Value 0 takes the background, and values 1 to 3 take 2, 4, 6 in palette 0 and one
  // more in palette 1.
  screen.SetGraphicsColours(0, 1);
  image = RenderScreen(screen);
  EXPECT_TRUE(Same(At(image, 0, 0), PaletteColour(0)));
  EXPECT_TRUE(Same(At(image, 1, 0), PaletteColour(3)));  // cyan
  EXPECT_TRUE(Same(At(image, 2, 0), PaletteColour(5)));  // magenta
  EXPECT_TRUE(Same(At(image, 3, 0), PaletteColour(7)));  // white
}

TEST(Renderer, TheBorderIsTheTextBorderColourAndBlackInGraphics) {
  Screen screen;
  screen.SetTextColours(15, 1, 1);
  EXPECT_TRUE(Same(BorderColour(screen), PaletteColour(1)));
  screen.SelectGraphics();
  screen.SetGraphicsColours(4, 0);
  // The red background chosen for graphics does not spread to the border.
  EXPECT_TRUE(Same(BorderColour(screen), PaletteColour(0)));
}

}  // namespace
}  // namespace pc
