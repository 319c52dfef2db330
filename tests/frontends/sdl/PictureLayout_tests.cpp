// The picture's 4:3 area in windows of several sizes, and the pixel mapping both ways.
#include "frontends/sdl/PictureLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pc::sdl {
namespace {

TEST(PictureLayout, ThePictureKeeps4To3WithWholeLinesPerRow) {
  struct Case {
    int width, height;
    PixelRect area;
  };
  const Case cases[] = {
      {800, 600, {0, 0, 800, 600}},            // three lines a row
      {1920, 1080, {293, 40, 1333, 1000}},     // five, letterboxed on all sides
      {1600, 1200, {0, 0, 1600, 1200}},        // six, and 5 columns a pixel at 320
      {2560, 1440, {346, 20, 1867, 1400}},
      {1024, 768, {112, 84, 800, 600}},
      {1280, 1024, {106, 112, 1067, 800}},
      {400, 1000, {66, 400, 267, 200}},        // tall and narrow: one line a row
      {200, 150, {0, 0, 200, 150}},            // too small for whole lines: the largest 4:3
      {100, 300, {0, 112, 100, 75}},
      {0, 600, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height, 200), c.area) << c.width << " x " << c.height;
  }
}

TEST(PictureLayout, EverySourcePixelGetsItsShareOfWindowPixelsInOrder) {
  struct Case {
    int areaLength, sourceLength, fewest, most;
  };
  const Case cases[] = {{1333, 640, 2, 3}, {1333, 320, 4, 5}, {1000, 200, 5, 5}, {1600, 320, 5, 5}, {150, 200, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.areaLength << " for " << c.sourceLength);
    std::vector<int> count(c.sourceLength, 0);
    int previous = 0;
    for (int x = 0; x < c.areaLength; ++x) {
      const int source = SourcePixel(x + 40, 40, c.areaLength, c.sourceLength);
      ASSERT_GE(source, previous);
      ++count[source];
      previous = source;
    }
    for (int n : count) {
      EXPECT_GE(n, c.fewest);
      EXPECT_LE(n, c.most);
    }
  }
}

TEST(PictureLayout, AChangedSourceRectangleRedrawsEveryWindowPixelThatShowsIt) {
  struct Case {
    PixelRect area;
    int sourceWidth;
    PixelRect source;
  };
  const Case cases[] = {
      {{293, 40, 1333, 1000}, 320, {104, 6, 8, 2}},    // a cursor, 40 columns, five lines a row
      {{293, 40, 1333, 1000}, 640, {632, 192, 8, 8}},  // the last cell of 80 columns
      {{0, 0, 800, 600}, 320, {0, 0, 320, 200}},       // all of it
      {{0, 0, 800, 600}, 320, {5, 7, 1, 1}},           // one pixel
      {{66, 400, 267, 200}, 320, {13, 3, 3, 1}},       // fewer window columns than source ones
      {{0, 0, 200, 150}, 640, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y << " " << c.source.width << "x"
                                    << c.source.height << " of " << c.sourceWidth << " in " << c.area.width);
    const PixelRect window = WindowRect(c.source, c.area, c.sourceWidth, 200);
    // Inside the area, and no more than one window pixel beyond the exact span on each side.
    EXPECT_GE(window.x, c.area.x);
    EXPECT_GE(window.y, c.area.y);
    EXPECT_LE(window.x + window.width, c.area.x + c.area.width);
    EXPECT_LE(window.y + window.height, c.area.y + c.area.height);
    auto inSource = [&](int wx, int wy) {
      const int sx = SourcePixel(wx, c.area.x, c.area.width, c.sourceWidth);
      const int sy = SourcePixel(wy, c.area.y, c.area.height, 200);
      return sx >= c.source.x && sx < c.source.x + c.source.width && sy >= c.source.y &&
             sy < c.source.y + c.source.height;
    };
    int left = -1, right = -1, top = -1, bottom = -1;  // the exact span, inclusive
    for (int wy = c.area.y; wy < c.area.y + c.area.height; ++wy) {
      for (int wx = c.area.x; wx < c.area.x + c.area.width; ++wx) {
        if (!inSource(wx, wy)) continue;
        if (left < 0 || wx < left) left = wx;
        right = std::max(right, wx);
        if (top < 0) top = wy;
        bottom = wy;
      }
    }
    if (left < 0) {
      // A source pixel no window pixel shows (a picture squeezed below its size) redraws at most a pixel.
      EXPECT_LE(window.width, 1);
      continue;
    }
    EXPECT_LE(window.x, left);
    EXPECT_GE(window.x + window.width - 1, right);
    EXPECT_LE(window.y, top);
    EXPECT_GE(window.y + window.height - 1, bottom);
    EXPECT_LE(left - window.x, 1);
    EXPECT_LE(window.x + window.width - 1 - right, 1);
    EXPECT_LE(top - window.y, 1);
    EXPECT_LE(window.y + window.height - 1 - bottom, 1);
  }
  EXPECT_TRUE(WindowRect(PixelRect{}, PixelRect{0, 0, 800, 600}, 320, 200).empty());
}

}  // namespace
}  // namespace pc::sdl
