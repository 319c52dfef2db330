// The drawing macro: the lesson's brackets and superscript pixel for pixel, every command, and
// malformed macros reported before anything is drawn.
#include <gtest/gtest.h>
#include <set>
#include <utility>

#include "platform/DrawMacro.h"
#include "platform/Errors.h"

namespace pc {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Scans the whole screen and keeps each coordinate whose pixel equals value. Comparing the result
// with an exact set catches stray pixels as well as missing ones, while drawing order and points
// drawn twice make no difference.
Pixels PixelsOf(const Screen& screen, int value) {
  Pixels pixels;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (screen.Pixel(x, y) == value) pixels.insert({x, y});
    }
  }
  return pixels;
}

// Graphics mode and the last point are set before the macro runs, because relative commands start
// from that point. Each call uses a new screen, so cases cannot see each other's pixels.
Screen Drawn(int x, int y, const char* macro) {
  Screen screen;
  screen.SelectGraphics();
  screen.SetLastPoint(x, y);
  RunDrawMacro(screen, macro);
  return screen;
}

// The pen goes down to (281,151), back up, right to (284,150), down one, diagonally down-left by
// G3 to (281,154), then right to (284,154). Retraced points collapse in the set, leaving twelve.
TEST(DrawMacro, TheSuperscriptTwoIsDrawnPixelForPixel) {
  const Screen screen = Drawn(281, 150, "C3 D1 U1 R3 D1 G3 R3");
  const Pixels expected = {{281, 150}, {281, 151}, {282, 150}, {283, 150}, {284, 150}, {284, 151},
                           {283, 152}, {282, 153}, {281, 154}, {282, 154}, {283, 154}, {284, 154}};
  EXPECT_EQ(PixelsOf(screen, 3), expected);
  EXPECT_EQ(screen.lastPointX(), 284);
  EXPECT_EQ(screen.lastPointY(), 154);
}

// L3 takes x from 41 to 38, D92 takes y from 62 to 154, and R3 returns x to 41. The corners are
// inserted by two loops but stored once.
TEST(DrawMacro, ATallBracketIsThreeLines) {
  const Screen screen = Drawn(41, 62, "C3 L3 D92 R3");
  Pixels expected;
  for (int x = 38; x <= 41; ++x) expected.insert({x, 62});
  for (int y = 62; y <= 154; ++y) expected.insert({38, y});
  for (int x = 38; x <= 41; ++x) expected.insert({x, 154});
  EXPECT_EQ(PixelsOf(screen, 3), expected);
  EXPECT_EQ(screen.lastPointX(), 41);
  EXPECT_EQ(screen.lastPointY(), 154);
}

// The cases also cover lower case and commands parted by blanks, semicolons or nothing. M102,103
// is an absolute target: two across and three down gives four pixels, one per row. A sign before
// the x makes the move relative, and D0 still plots the starting point.
TEST(DrawMacro, EveryDirectionPrefixAndMove) {
  struct Case {
    const char* macro;
    Pixels colour1;  // from (100, 100)
    std::pair<int, int> end;
  };
  const Case cases[] = {
      {"C1E2", {{100, 100}, {101, 99}, {102, 98}}, {102, 98}},
      {"c1 f2", {{100, 100}, {101, 101}, {102, 102}}, {102, 102}},
      {"C1;H1;G1", {{100, 100}, {99, 99}, {98, 100}}, {98, 100}},
      {"C1 U", {{100, 100}, {100, 99}}, {100, 99}},                               // no count: one unit
      {"C1 BR5 L1", {{105, 100}, {104, 100}}, {104, 100}},                        // B: move without a line
      {"C1 NU2 R1", {{100, 100}, {100, 99}, {100, 98}, {101, 100}}, {101, 100}},  // N: back after
      {"C1 M102,103", {{100, 100}, {101, 101}, {101, 102}, {102, 103}}, {102, 103}},
      {"C1 M+2,-1", {{100, 100}, {101, 99}, {102, 99}}, {102, 99}},
      {"C1 M-1,1", {{100, 100}, {99, 101}}, {99, 101}},
      {"C1 D0", {{100, 100}}, {100, 100}},
      {"C1 BM10,10", {}, {10, 10}},
  };
  for (const Case& c : cases) {
    const Screen screen = Drawn(100, 100, c.macro);
    EXPECT_EQ(PixelsOf(screen, 1), c.colour1) << c.macro;
    EXPECT_EQ(std::pair(screen.lastPointX(), screen.lastPointY()), c.end) << c.macro;
  }
}

// Without a C command the colour is 3. R5 runs from 318 to 323 but only two columns are visible,
// and U5 is wholly off screen. The last point is not clipped, so later relative moves keep their
// true origin.
TEST(DrawMacro, StartsInColourThreeAndClipsAtTheEdges) {
  const Screen screen = Drawn(318, 0, "R5 U5");
  EXPECT_EQ(PixelsOf(screen, 3), (Pixels{{318, 0}, {319, 0}}));
  EXPECT_EQ(screen.lastPointX(), 323);
  EXPECT_EQ(screen.lastPointY(), -5);
}

// A valid start such as the U5 in "U5 Q" must leave no trace, so the whole macro has to be checked
// before drawing.
TEST(DrawMacro, AMalformedMacroOrAValueOutOfRangeIsReportedAndDrawsNothing) {
  const char* bad[] = {
      "X3",           "C4",   "C", "C-1", "U40000", "R32768",  "M10",           "M10,",
      "M,5",          "U5 Q", "B", "N",   "BC2 U1", "U1 R1 =", "R32767 R32767",  // the pen would leave the 16-bit range
      "M-32767,0 L5",
  };
  for (const char* macro : bad) {
    Screen screen;
    screen.SelectGraphics();
    screen.SetLastPoint(0, 0);
    try {
      RunDrawMacro(screen, macro);
      ADD_FAILURE() << macro << " was accepted";
    } catch (const PlatformError& error) {
      EXPECT_NE(std::string(error.what()).find(macro), std::string::npos) << error.what();
    }
    EXPECT_TRUE(PixelsOf(screen, 0).size() == kGraphicsWidth * kGraphicsHeight) << macro;
    EXPECT_EQ(screen.lastPointX(), 0) << macro;
  }
}

}  // namespace
}  // namespace pc
