// Drawing on the graphics screen: exact line and circle pixels, clipping, flood fill on shapes
// where a fault would leak, and sprite images in their element layout.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/Graphics.h"

namespace pc {
namespace {

Screen GraphicsScreen() {
  Screen screen;
  screen.SelectGraphics();
  return screen;
}

// The pixels of a rectangle as rows of digits, '.' for 0, rows separated by '|'.
std::string Picture(const Screen& screen, int x0, int y0, int width, int height) {
  std::string out;
  for (int y = y0; y < y0 + height; ++y) {
    if (y != y0) out += '|';
    for (int x = x0; x < x0 + width; ++x) {
      const int v = screen.Pixel(x, y);
      out += v == 0 ? '.' : static_cast<char>('0' + v);
    }
  }
  return out;
}

int CountPixels(const Screen& screen, int value) {
  int count = 0;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) count += screen.Pixel(x, y) == value;
  }
  return count;
}

TEST(DrawLine, SetsTheBresenhamPixelsWithBothEnds) {
  Screen screen = GraphicsScreen();
  DrawLine(screen, 0, 0, 6, 2, 1);
  EXPECT_EQ(Picture(screen, 0, 0, 7, 3), "11.....|..111..|.....11");
  Screen reversed = GraphicsScreen();
  DrawLine(reversed, 2, 5, 2, 1, 3);
  EXPECT_EQ(Picture(reversed, 2, 0, 1, 7), ".|3|3|3|3|3|.");
  Screen point = GraphicsScreen();
  DrawLine(point, 9, 9, 9, 9, 2);
  EXPECT_EQ(CountPixels(point, 2), 1);
}

TEST(DrawLine, ClipsAtTheEdgesAndKeepsThePixelsOfTheWholeLine) {
  Screen screen = GraphicsScreen();
  DrawLine(screen, -100, 5, 400, 5, 2);
  EXPECT_EQ(CountPixels(screen, 2), 320);
  // A steep line entering from above keeps, row by row, the pixel of the whole line: the
  // nearest to the exact line (no row of this one lies halfway between two pixels).
  Screen clipped = GraphicsScreen();
  DrawLine(clipped, 10, -50, 31, 149, 1);
  for (int y = 0; y <= 149; ++y) {
    const int x = 10 + static_cast<int>(std::lround((y + 50) * 21.0 / 199.0));
    EXPECT_EQ(clipped.Pixel(x, y), 1) << y;
    EXPECT_EQ(Picture(clipped, 0, y, 40, 1).find('1'), static_cast<std::size_t>(x)) << y;
  }
  EXPECT_EQ(CountPixels(clipped, 1), 150);
  Screen outside = GraphicsScreen();
  DrawLine(outside, -32768, -32768, -1, 32767, 3);
  EXPECT_EQ(CountPixels(outside, 3), 0);
}

TEST(DrawLine, RejectsCoordinatesAndColoursOutOfRange) {
  Screen screen = GraphicsScreen();
  EXPECT_THROW(DrawLine(screen, 0, 0, 32768, 0, 1), PlatformError);
  EXPECT_THROW(DrawLine(screen, 0, -32769, 0, 0, 1), PlatformError);
  EXPECT_THROW(DrawLine(screen, 0, 0, 5, 5, 4), PlatformError);
  EXPECT_THROW(DrawLine(screen, 0, 0, 5, 5, -1), PlatformError);
  EXPECT_EQ(CountPixels(screen, 0), kGraphicsWidth * kGraphicsHeight);
}

TEST(DrawBox, DrawsOutlineOrFilledBoxClippedAtTheEdges) {
  Screen screen = GraphicsScreen();
  DrawBox(screen, 5, 1, 1, 4, 3);
  EXPECT_EQ(Picture(screen, 0, 0, 7, 6), ".......|.33333.|.3...3.|.3...3.|.33333.|.......");
  Screen filled = GraphicsScreen();
  DrawFilledBox(filled, 2, 2, -5, -5, 1);
  EXPECT_EQ(Picture(filled, 0, 0, 4, 4), "111.|111.|111.|....");
  DrawFilledBox(filled, 310, 190, 400, 300, 2);
  EXPECT_EQ(CountPixels(filled, 2), 100);
}

TEST(DrawCircle, RadiusTwoIsAClosedRingOfTwelvePixels) {
  Screen screen = GraphicsScreen();
  DrawCircle(screen, 10, 10, 2, 3);
  EXPECT_EQ(Picture(screen, 8, 8, 5, 5), ".333.|3...3|3...3|3...3|.333.");
  EXPECT_EQ(CountPixels(screen, 3), 12);
}

TEST(DrawCircle, IsFlattenedForThePixelsTallerThanWide) {
  Screen screen = GraphicsScreen();
  DrawCircle(screen, 100, 100, 60, 1);
  EXPECT_EQ(CircleHeightRadius(60), 50);
  // Extremes: 60 pixels across, 50 down; nothing beyond them.
  for (const auto& [x, y] : {std::pair{40, 100}, {160, 100}, {100, 50}, {100, 150}}) EXPECT_EQ(screen.Pixel(x, y), 1);
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      if (screen.Pixel(x, y) == 1) {
        EXPECT_TRUE(x >= 40 && x <= 160 && y >= 50 && y <= 150) << x << "," << y;
      }
    }
  }
  // The outline is closed: a fill from the centre stays inside it.
  PaintArea(screen, 100, 100, 2, 1);
  EXPECT_EQ(screen.Pixel(0, 0), 0);
  EXPECT_EQ(screen.Pixel(100, 100), 2);
  EXPECT_EQ(screen.Pixel(100, 52), 2);
}

TEST(DrawCircle, PartlyOffTheScreenIsClippedAndRadiusZeroIsAPoint) {
  Screen screen = GraphicsScreen();
  DrawCircle(screen, 0, 0, 10, 1);
  DrawCircle(screen, 319, 199, 32767, 1);
  DrawCircle(screen, 50, 50, 0, 2);
  EXPECT_EQ(CountPixels(screen, 2), 1);
  EXPECT_THROW(DrawCircle(screen, 50, 50, -1, 1), PlatformError);
}

TEST(PaintArea, FillsInsideABorderAndNothingOutside) {
  Screen screen = GraphicsScreen();
  DrawBox(screen, 10, 10, 20, 15, 1);
  PaintArea(screen, 12, 12, 3, 1);
  EXPECT_EQ(CountPixels(screen, 3), 9 * 4);
  EXPECT_EQ(screen.Pixel(9, 12), 0);
  EXPECT_EQ(screen.Pixel(21, 12), 0);
}

TEST(PaintArea, ADiagonalBorderDoesNotLeak) {
  // A diamond of diagonal lines only touches corner to corner; a fill must not pass between.
  Screen screen = GraphicsScreen();
  DrawLine(screen, 50, 20, 70, 40, 1);
  DrawLine(screen, 70, 40, 50, 60, 1);
  DrawLine(screen, 50, 60, 30, 40, 1);
  DrawLine(screen, 30, 40, 50, 20, 1);
  PaintArea(screen, 50, 40, 2, 1);
  EXPECT_EQ(screen.Pixel(50, 40), 2);
  EXPECT_EQ(screen.Pixel(50, 21), 2);
  EXPECT_EQ(screen.Pixel(51, 20), 0);
  EXPECT_EQ(screen.Pixel(30, 20), 0);
  // Rows 21 to 59, each 2|dy| - 1 pixels wide inside the border.
  int inside = 0;
  for (int y = 21; y < 60; ++y) inside += 2 * (20 - std::abs(y - 40)) - 1;
  EXPECT_EQ(CountPixels(screen, 2), inside);
}

TEST(PaintArea, ALeakingBorderLetsTheFillOutAndTheEmptyScreenFillsWhole) {
  Screen screen = GraphicsScreen();
  DrawBox(screen, 10, 10, 20, 15, 1);
  screen.SetPixel(20, 12, 0);  // a gap in the right side
  PaintArea(screen, 12, 12, 3, 1);
  EXPECT_EQ(CountPixels(screen, 3), kGraphicsWidth * kGraphicsHeight - CountPixels(screen, 1));
  Screen empty = GraphicsScreen();
  PaintArea(empty, 319, 199, 2, 1);
  EXPECT_EQ(CountPixels(empty, 2), kGraphicsWidth * kGraphicsHeight);
}

TEST(PaintArea, SpreadsOverEveryColourButTheBorderAlongAWindingPath) {
  // A comb of walls open alternately at the top and the bottom: one long serpentine corridor,
  // with pixels already in the fill colour and in a third colour inside it.
  Screen screen = GraphicsScreen();
  for (int x = 3; x < kGraphicsWidth; x += 3) {
    const bool openAtTop = (x / 3) % 2 == 0;
    DrawLine(screen, x, openAtTop ? 1 : 0, x, openAtTop ? 199 : 198, 1);
  }
  DrawFilledBox(screen, 0, 100, 2, 120, 2);
  screen.SetPixel(317, 5, 3);
  PaintArea(screen, 0, 0, 2, 1);
  EXPECT_EQ(CountPixels(screen, 0), 0);
  EXPECT_EQ(CountPixels(screen, 3), 0);
  EXPECT_EQ(screen.Pixel(319, 199), 2);
}

TEST(PaintArea, StartingOnTheBorderOrOffTheScreenFillsNothing) {
  Screen screen = GraphicsScreen();
  DrawBox(screen, 10, 10, 20, 15, 1);
  PaintArea(screen, 10, 10, 3, 1);
  PaintArea(screen, -1, 12, 3, 1);
  PaintArea(screen, 12, 200, 3, 1);
  EXPECT_EQ(CountPixels(screen, 3), 0);
  EXPECT_THROW(PaintArea(screen, 12, 12, 4, 1), PlatformError);
  EXPECT_THROW(PaintArea(screen, 12, 12, 1, 7), PlatformError);
}

TEST(PaintArea, WithTheBorderColourAsFillStillEnds) {
  Screen screen = GraphicsScreen();
  DrawBox(screen, 10, 10, 20, 15, 1);
  PaintArea(screen, 12, 12, 1, 1);
  EXPECT_EQ(CountPixels(screen, 1), 11 * 6);
}

TEST(CaptureImage, StoresSizesAndRowsInTheElementLayout) {
  Screen screen = GraphicsScreen();
  // Row 0: 3 2 1 0 1 (5 pixels, 10 bits, 2 bytes a row); row 1: 0 0 0 0 3.
  const int rows[2][5] = {{3, 2, 1, 0, 1}, {0, 0, 0, 0, 3}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) screen.SetPixel(100 + x, 50 + y, rows[y][x]);
  }
  SpriteImage image(SpriteImageElements(5, 2) + 1, 0x7777);
  ASSERT_EQ(SpriteImageElements(5, 2), 4u);
  CaptureImage(screen, 104, 51, 100, 50, image);
  EXPECT_EQ(image[0], 10);
  EXPECT_EQ(image[1], 2);
  // Bytes E4 40 (row 0) and 00 C0 (row 1), the earlier byte of each pair in the low half.
  EXPECT_EQ(static_cast<std::uint16_t>(image[2]), 0x40E4);
  EXPECT_EQ(static_cast<std::uint16_t>(image[3]), 0xC000);
  EXPECT_EQ(image[4], 0x7777);  // past the capture: untouched
}

TEST(CaptureImage, AnOddNumberOfBytesLeavesTheLastHighHalfAsItWas) {
  Screen screen = GraphicsScreen();
  DrawFilledBox(screen, 0, 0, 2, 0, 1);  // 3 pixels, 1 byte a row, 1 row: 5 bytes in all
  SpriteImage image(3, 0x1200);
  CaptureImage(screen, 0, 0, 2, 0, image);
  EXPECT_EQ(static_cast<std::uint16_t>(image[2]), 0x1254);
}

TEST(CaptureImage, RejectsARectangleOffTheScreenAndAnImageWithoutRoom) {
  Screen screen = GraphicsScreen();
  SpriteImage image(1000, 0);
  EXPECT_THROW(CaptureImage(screen, -1, 0, 10, 10, image), PlatformError);
  EXPECT_THROW(CaptureImage(screen, 0, 0, 320, 10, image), PlatformError);
  SpriteImage small(SpriteImageElements(41, 33) - 1, 0);
  EXPECT_THROW(CaptureImage(screen, 57, 99, 97, 131, small), PlatformError);
  small.push_back(0);
  EXPECT_NO_THROW(CaptureImage(screen, 57, 99, 97, 131, small));
  EXPECT_EQ(SpriteImageElements(41, 33), 184u);  // 4 + 33 x 11 = 367 bytes
}

TEST(PutImage, PsetCopiesAndXorTwiceRestoresTheScreen) {
  Screen screen = GraphicsScreen();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) screen.SetPixel(x, y, (x * 7 + y * 3) % 4);
  }
  SpriteImage image(SpriteImageElements(17, 20), 0);
  CaptureImage(screen, 9, 7, 25, 26, image);
  const Screen before = screen;
  PutImage(screen, 150, 138, image, PutAction::Xor);
  EXPECT_NE(Picture(screen, 150, 138, 17, 20), Picture(before, 150, 138, 17, 20));
  PutImage(screen, 150, 138, image, PutAction::Xor);
  EXPECT_EQ(Picture(screen, 0, 0, 320, 200), Picture(before, 0, 0, 320, 200));
  PutImage(screen, 303, 180, image, PutAction::Pset);
  EXPECT_EQ(Picture(screen, 303, 180, 17, 20), Picture(before, 9, 7, 17, 20));
  EXPECT_EQ(screen.Pixel(302, 180), before.Pixel(302, 180));
}

TEST(PutImage, ANegativeElementHoldsItsTwoBytes) {
  Screen screen = GraphicsScreen();
  const SpriteImage image = {16, 1, -86, 0};  // bytes AA FF: pixels 2 2 2 2 3 3 3 3
  PutImage(screen, 0, 0, image, PutAction::Pset);
  EXPECT_EQ(Picture(screen, 0, 0, 8, 1), "22223333");
}

// A screen of every pixel value, in no pattern a byte-wise fault would keep.
Screen Scrambled(unsigned seed) {
  Screen screen = GraphicsScreen();
  std::mt19937 random(seed);
  for (std::uint8_t& byte : screen.memory()) byte = static_cast<std::uint8_t>(random());
  return screen;
}

TEST(DrawFilledBox, SetsEveryPixelOfTheBoxAndNoOther) {
  // Boxes starting and ending at every pixel of a byte, one pixel wide or high, within one byte,
  // across the screen, and clipped at each edge.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-40, 360), colour(0, 3);
  std::vector<std::array<int, 4>> boxes = {{0, 0, 319, 199}, {5, 5, 5, 5},    {4, 9, 7, 9},        {1, 3, 2, 3},
                                           {3, 0, 4, 0},     {-20, -3, 2, 1}, {317, 198, 500, 250}};
  for (int i = 0; i < 400; ++i)
    boxes.push_back({coordinate(random), coordinate(random), coordinate(random), coordinate(random)});
  for (const auto& [x1, y1, x2, y2] : boxes) {
    const int value = colour(random);
    Screen screen = Scrambled(static_cast<unsigned>(x1 * 7 + y2));
    Screen expected = screen;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
      for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) expected.SetPixel(x, y, value);
    }
    DrawFilledBox(screen, x1, y1, x2, y2, value);
    EXPECT_TRUE(std::equal(screen.memory().begin(), screen.memory().end(), expected.memory().begin()))
        << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") in " << value;
  }
}

TEST(PutImage, SetsOrFlipsThePixelsOfTheImageAtEveryOffsetAndNoOther) {
  // Images of every width from 1 to 13 pixels (a last byte of one to four), at x offsets 0 to 3
  // within a byte, to the right edge, with the pixels past the width in the last byte all set,
  // which must not show.
  std::mt19937 random(11);
  for (int width = 1; width <= 13; ++width) {
    for (int height : {1, 3}) {
      const int rowBytes = (width * 2 + 7) / 8;
      SpriteImage image(SpriteImageElements(width, height), 0);
      image[0] = static_cast<std::int16_t>(width * 2);
      image[1] = static_cast<std::int16_t>(height);
      for (std::size_t k = 2; k < image.size(); ++k) image[k] = static_cast<std::int16_t>(random());
      const auto pixel = [&](int column, int row) {
        const std::size_t k = 4 + static_cast<std::size_t>(row) * rowBytes + column / 4;
        const auto element = static_cast<std::uint16_t>(image[k / 2]);
        const int byte = k % 2 == 0 ? element & 0xFF : element >> 8;
        return (byte >> (6 - 2 * (column % 4))) & 3;
      };
      for (const int x : {0, 1, 2, 3, 157, 158, 159, 160, kGraphicsWidth - width}) {
        for (const PutAction action : {PutAction::Pset, PutAction::Xor}) {
          Screen screen = Scrambled(static_cast<unsigned>(width * 1000 + x));
          Screen expected = screen;
          const int y = 199 - height;
          for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
              const int old = expected.Pixel(x + column, y + row);
              expected.SetPixel(x + column, y + row,
                                action == PutAction::Xor ? old ^ pixel(column, row) : pixel(column, row));
            }
          }
          PutImage(screen, x, y, image, action);
          EXPECT_TRUE(std::equal(screen.memory().begin(), screen.memory().end(), expected.memory().begin()))
              << width << " x " << height << " at x " << x << (action == PutAction::Xor ? ", xor" : ", pset");
        }
      }
    }
  }
}

TEST(PutImage, RejectsAnImagePartlyOffTheScreenOrMalformed) {
  Screen screen = GraphicsScreen();
  const SpriteImage cart(SpriteImageElements(17, 20), 0x5555);
  SpriteImage sized = cart;
  sized[0] = 34;
  sized[1] = 20;
  struct Case {
    int x, y;
    SpriteImage image;
  };
  const Case cases[] = {
      {-1, 0, sized},     {304, 0, sized},     {0, 181, sized},
      {0, -1, sized},     {0, 0, {34, 20, 0}},  // shorter than its sizes say
      {0, 0, {0, 20, 0}}, {0, 0, {-2, 20, 0}}, {0, 0, {33, 1, 0, 0, 0}},
      {0, 0, {2, 0, 0}},  {0, 0, {4}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(PutImage(screen, c.x, c.y, c.image, PutAction::Xor), PlatformError) << c.x << "," << c.y;
  }
  EXPECT_EQ(CountPixels(screen, 0), kGraphicsWidth * kGraphicsHeight);
  EXPECT_NO_THROW(PutImage(screen, 303, 180, sized, PutAction::Xor));
}

}  // namespace
}  // namespace pc
