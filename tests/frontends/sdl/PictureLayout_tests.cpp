// The picture's 4:3 area in windows of several sizes, the pixel mapping, and the blink.
#include "frontends/sdl/PictureLayout.h"

#include <gtest/gtest.h>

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

TEST(PictureLayout, TheCursorBlinksTwiceAsFastAsTheCharacters) {
  struct Case {
    double ms;
    bool characters, cursor;
  };
  const Case cases[] = {{0, true, true},    {130, true, true},    {140, true, false}, {270, false, true},
                        {410, false, false}, {540, true, true},   {1080, true, true}};
  for (const Case& c : cases) {
    const BlinkPhase phase = BlinkAt(c.ms);
    EXPECT_EQ(phase.charactersVisible, c.characters) << c.ms;
    EXPECT_EQ(phase.cursorVisible, c.cursor) << c.ms;
  }
  EXPECT_NEAR(NextBlinkChangeMs(0), 133.5, 0.1);
  EXPECT_NEAR(NextBlinkChangeMs(140), 267.0, 0.1);
  // Characters: a full blink in about half a second.
  EXPECT_NEAR(1000.0 / (2 * kCharacterHalfPeriodMs), 1.87, 0.01);
}

}  // namespace
}  // namespace pc::sdl
