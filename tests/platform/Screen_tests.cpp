// Screen memory: the layouts of the text and graphics screens, printing (on the graphics screen
// too), scrolling and clearing.
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>

#include "platform/Errors.h"
#include "platform/Font.h"
#include "platform/Screen.h"

namespace pc {
namespace {

// Writes to a Screen through its public calls and reads back raw memory, cells, pixels and the
// cursor. The first tests fix where a pixel or a cell lies in memory; later ones use that layout
// through Pixel and CharAt to check printing, clearing, scrolling and changes of mode. Text on the
// graphics screen is compared with the font, and what lies around it with a copy taken before the
// call.
TEST(Screen, GraphicsPixelsLieInTheInterlacedRowLayout) {
  Screen screen;
  screen.SelectGraphics();
  screen.SetPixel(0, 0, 3);
  screen.SetPixel(1, 0, 1);
  screen.SetPixel(0, 1, 1);
  screen.SetPixel(5, 2, 2);
  screen.SetPixel(319, 199, 2);
  // A pixel takes two bits, the leftmost of four in the high bits. Row y starts at (y % 2) * 8192
  // + (y / 2) * 80, and x / 4 gives the byte in it. Pixels 3 and 1 at the start of row 0 make the
  // bits 11 01 00 00, hex D0.
  const auto memory = screen.memory();
  EXPECT_EQ(memory[0], 0xD0);                    // pixels 0 and 1 of row 0
  EXPECT_EQ(memory[8192], 0x40);                 // row 1 starts the odd half
  EXPECT_EQ(memory[80 + 1], 0x20);               // row 2, pixel 5: second byte, second pair
  EXPECT_EQ(memory[8192 + 99 * 80 + 79], 0x02);  // the last pixel of the screen
  EXPECT_EQ(screen.Pixel(5, 2), 2);
  // Reading outside the screen gives 0 and does not throw.
  EXPECT_EQ(screen.Pixel(320, 0), 0);
  screen.SetPixel(-1, 5, 3);  // outside: nothing happens
  EXPECT_EQ(screen.usedBytes(), 16384);
}

TEST(Screen, TextCellsAreCharacterThenAttributeRowByRow) {
  Screen screen;
  screen.SetWidth(80);
  screen.SetTextColours(14, 1, 0);
  screen.Locate(2, 3);
  screen.PutText("AB");
  const auto memory = screen.memory();
  // A cell lies at ((row - 1) * columns + column - 1) * 2, so row 2, column 3 is at byte 164 with
  // 80 columns and at 84 with 40.
  EXPECT_EQ(memory[(80 + 2) * 2], 'A');
  // The background goes in the high four bits and the foreground in the low ones: 1 * 16 + 14 =
  // hex 1E.
  EXPECT_EQ(memory[(80 + 2) * 2 + 1], 0x1E);
  EXPECT_EQ(memory[(80 + 3) * 2], 'B');
  EXPECT_EQ(screen.cursorColumn(), 5);
  EXPECT_EQ(screen.usedBytes(), 4000);

  screen.SetWidth(40);
  screen.Locate(2, 3);
  screen.PutText("C");
  EXPECT_EQ(screen.memory()[(40 + 2) * 2], 'C');
  EXPECT_EQ(screen.usedBytes(), 2000);
}

TEST(Screen, ABlinkingForegroundSetsBitSevenOfTheAttribute) {
  Screen screen;
  screen.SetTextColours(20, 2, 0);
  // Foreground 20 is colour 4 plus 16 for blinking: hex 80 for the blink, 20 for background 2 and
  // 4 for the colour add up to A4.
  EXPECT_EQ(screen.TextAttribute(), 0xA4);
}

TEST(Screen, ClearFillsWithBlanksInTheBackgroundAndHomesTheCursor) {
  Screen screen;
  screen.SetWidth(40);
  screen.PutText("xyz");
  screen.SetTextColours(15, 1, 1);
  screen.Clear();
  EXPECT_EQ(screen.CharAt(1, 1), ' ');
  // The mask keeps the three background bits, so the check does not depend on the foreground left
  // in a blank.
  EXPECT_EQ(screen.AttributeAt(25, 40) & 0x70, 0x10);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, ALineEndScrollsOnlyOnTheLastRow) {
  Screen screen;
  // With the key line on, the last row would not take part in scrolling; here row 25 must.
  screen.SetFunctionKeyLine(false);
  screen.SetWidth(40);
  screen.Locate(1, 1);
  screen.PutText("top");
  screen.Locate(25, 1);
  screen.PutText(std::string(40, 'x'));  // fills the last row without a line end
  EXPECT_EQ(screen.CharAt(1, 1), 't');
  EXPECT_EQ(screen.cursorRow(), 25);
  screen.Locate(24, 1);
  screen.NewLine();  // on row 24 the line end only moves the cursor
  EXPECT_EQ(screen.CharAt(1, 1), 't');
  EXPECT_EQ(screen.cursorRow(), 25);
  screen.NewLine();  // on row 25 it scrolls
  EXPECT_EQ(screen.CharAt(1, 1), ' ');
  // The row of x's has moved up by one, from 25 to 24, and the last row is blank.
  EXPECT_EQ(screen.CharAt(24, 1), 'x');
  EXPECT_EQ(screen.CharAt(25, 1), ' ');
}

TEST(Screen, TextPastTheLastColumnGoesOnAtTheNextRow) {
  Screen screen;
  screen.SetWidth(40);
  screen.Locate(3, 39);
  screen.PutText("abc");
  EXPECT_EQ(screen.CharAt(3, 39), 'a');
  EXPECT_EQ(screen.CharAt(3, 40), 'b');
  EXPECT_EQ(screen.CharAt(4, 1), 'c');
}

TEST(Screen, ModeChangesClearAndTheTextScreenReturnsWithFortyColumns) {
  Screen screen;
  screen.SetWidth(80);
  screen.PutText("keep");
  screen.SelectText();  // already text: nothing changes
  EXPECT_EQ(screen.CharAt(1, 1), 'k');
  screen.SelectGraphics();
  EXPECT_EQ(screen.mode(), ScreenMode::Graphics);
  EXPECT_EQ(screen.memory()[0], 0);
  screen.SelectText();
  // The width of 80 set before graphics is not restored.
  EXPECT_EQ(screen.columns(), 40);
  EXPECT_EQ(screen.CharAt(1, 1), ' ');
}

TEST(Screen, TextOnTheGraphicsScreenIsDrawnInColourThreeOnZero) {
  Screen screen;
  screen.SelectGraphics();
  // These 16 pixels cover the top row of the cell to be printed and of its right neighbour: the
  // first eight must be replaced, the others must stay.
  for (int x = 0; x < 16; ++x) screen.SetPixel(8 + x, 16, 2);
  screen.Locate(3, 2);
  screen.PutText("A");
  const Glyph& glyph = GlyphOf('A');
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      EXPECT_EQ(screen.Pixel(8 + dx, 16 + dy), (glyph[dy] & (0x80 >> dx)) ? 3 : 0) << dx << "," << dy;
    }
  }
  EXPECT_EQ(screen.Pixel(16, 16), 2);  // the next cell is untouched
}

TEST(Screen, EveryCharacterOnTheGraphicsScreenIsItsGlyphInEveryCell) {
  // Every code in cells of the first and the last column and row, over pixels of every colour:
  // each of the 64 pixels of the cell is the glyph's, the neighbours are left alone.
  for (int code = 0; code < 256; ++code) {
    for (const auto& [row, column] : {std::pair{1, 1}, std::pair{25, 40}, std::pair{13, 21}}) {
      Screen screen;
      screen.SelectGraphics();
      for (int y = 0; y < kGraphicsHeight; ++y) {
        // The pattern shifts with the code, so over four codes in a row a pixel starts from each
        // of the four values. An unlit pixel that kept its old value would be found.
        for (int x = 0; x < kGraphicsWidth; ++x) screen.SetPixel(x, y, (x + y + code) % 4);
      }
      // The copy must own its pixels: were they shared with the screen, the comparison outside the
      // cell would prove nothing.
      const Screen before = screen;
      screen.SetCell(row, column, static_cast<std::uint8_t>(code), 0x07);
      const Glyph& glyph = GlyphOf(static_cast<std::uint8_t>(code));
      for (int y = 0; y < kGraphicsHeight; ++y) {
        for (int x = 0; x < kGraphicsWidth; ++x) {
          // The pixel's place within the cell. Row 13, column 21 starts at (160, 96), so a dx or
          // dy outside 0 to 7 belongs to another cell.
          const int dx = x - (column - 1) * 8, dy = y - (row - 1) * 8;
          const bool inCell = dx >= 0 && dx < 8 && dy >= 0 && dy < 8;
          const int expected = inCell ? ((glyph[dy] & (0x80 >> dx)) ? 3 : 0) : before.Pixel(x, y);
          ASSERT_EQ(screen.Pixel(x, y), expected) << "code " << code << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Screen, ALineEndOnTheGraphicsScreenScrollsItsPixelRowsUpByACell) {
  for (const bool keyLine : {true, false}) {
    Screen screen;
    screen.SelectGraphics();
    screen.SetFunctionKeyLine(keyLine);
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) screen.SetPixel(x, y, (x * 3 + y) % 4);
    }
    const Screen before = screen;
    // With the key line shown, row 25 stays fixed and the line end scrolls at row 24.
    const int bottom = keyLine ? 24 : 25;
    screen.Locate(bottom, 1);
    screen.NewLine();
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        // With the key line, pixel rows 0 to 183 take the row eight below, 184 to 191 become 0 and
        // 192 to 199 stay. Without it, rows 0 to 191 move, 192 to 199 become 0 and the last case
        // is not reached.
        const int expected = y + 8 < bottom * 8 ? before.Pixel(x, y + 8) : y < bottom * 8 ? 0 : before.Pixel(x, y);
        ASSERT_EQ(screen.Pixel(x, y), expected) << x << "," << y << (keyLine ? " with" : " without") << " the key line";
      }
    }
  }
}

TEST(Screen, ValuesOutOfRangeAreReported) {
  Screen screen;
  // The width matters here: column 41 is the first one past the edge of a 40-column screen.
  screen.SetWidth(40);
  EXPECT_THROW(screen.Locate(26, 1), PlatformError);
  EXPECT_THROW(screen.Locate(1, 41), PlatformError);
  // Blinking raises the foreground's limit to 31, so 32 is the first value refused.
  EXPECT_THROW(screen.SetTextColours(32, 0, 0), PlatformError);
  EXPECT_THROW(screen.SetTextColours(1, 8, 0), PlatformError);
  EXPECT_THROW(screen.SetGraphicsColours(0, 2), PlatformError);
  EXPECT_THROW(screen.SetWidth(60), PlatformError);
}

}  // namespace
}  // namespace pc
