// The picture's area in windows of several sizes, the source pixels of each window pixel, the
// colours the scaling gives and the window pixels a change redraws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

#include "frontends/sdl/PictureLayout.h"

namespace pc {

// Failures name the rectangle and the taps.
void PrintTo(const PixelRect& rect, std::ostream* out) {
  *out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

namespace sdl {

// It stands in this namespace, apart from the one for PixelRect, because GoogleTest finds PrintTo
// by the namespace of the argument's type, and Tap belongs to sdl.
void PrintTo(const Tap& tap, std::ostream* out) {
  *out << "{" << tap.first << ", " << tap.second << ", " << tap.secondShare << "}";
}

namespace {

// A picture whose every pixel differs from its neighbours in every channel.
Image Checkered(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  // Three bytes a pixel, row after row without padding. The cast comes first so that the product
  // is worked out in size_t and not in int.
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  // A fixed seed: the same size gives the same picture on each run, and two calls can stand for
  // the same source.
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    const std::size_t pixel = i / 3;
    // Column plus row decides light or dark, so the neighbours to the left, right, above and below
    // are of the other kind.
    const bool odd = ((pixel % width) + (pixel / width)) % 2 != 0;
    // Dark channels lie in 0 to 95 and light ones in 160 to 255, so neighbours differ by at least
    // 65 in each channel and a blend taken from the wrong pixel stands out.
    for (int c = 0; c < 3; ++c) {
      state = state * 1664525u + 1013904223u;
      // Light and dark pixels alternate, each a colour of its own.
      image.rgb[i + c] = static_cast<std::uint8_t>(odd ? 160 + (state >> 24) % 96 : (state >> 24) % 96);
    }
  }
  return image;
}

// The address of a pixel's red byte, with green and blue after it. In a picture 320 wide, pixel
// 5,7 starts at (7 x 320 + 5) x 3 = 6735. The pointer holds only while the image lives, and x and
// y must lie inside it.
const std::uint8_t* PixelAt(const Image& image, int x, int y) {
  return &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
}

TEST(PictureLayout, ThePictureFillsTheLargest4To3AreaOfTheWindow) {
  struct Case {
    int width, height;
    PixelRect area;
  };
  // Lengths round to the nearest and margins round down: in 1200 x 500 the width is 500 x 4 / 3 =
  // 666.7, so 667, and the left margin (1200 - 667) / 2 = 266.5, so 266. A window without width or
  // height gives an empty area.
  const Case cases[] = {
      {1200, 500, {266, 0, 667, 500}},  // wide: as high as the window
      {500, 700, {0, 162, 500, 375}},   // tall: as wide as the window
      {800, 600, {0, 0, 800, 600}},
      {1024, 768, {0, 0, 1024, 768}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 1024, {0, 32, 1280, 960}},
      {2560, 1440, {320, 0, 1920, 1440}},
      {160, 120, {0, 0, 160, 120}},
      {1002, 2000, {0, 624, 1002, 752}},  // 4/3 of the height rounds past the width: the width
      {0, 600, {0, 0, 0, 0}},
      {600, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(FourThirdsArea(c.width, c.height), c.area);
    // Smooth scaling fills it, whatever the picture.
    EXPECT_EQ(FitPicture(c.width, c.height, 320, 200, Scaling::Smooth), c.area);
    // A picture of 640 columns fills the same area as one of 320, as its pixels are half as wide.
    EXPECT_EQ(FitPicture(c.width, c.height, 640, 200, Scaling::Smooth), c.area);
  }
}

// Each axis takes its own multiple, which keeps the shape near 4:3 although the source is not.
TEST(PictureLayout, WholeScalingTakesTheLargestWholeMultiplesThatFitInThe4To3Area) {
  struct Case {
    int width, height, sourceWidth;
    PixelRect area;
  };
  // In 1920 x 1080 the 4:3 area is 1440 x 1080. There 320 fits 4 times and 200 fits 5 times,
  // giving 1280 x 1000, centred with margins of 320 and 40. When even one multiple doesn't fit,
  // the result is the smooth area rather than nothing.
  const Case cases[] = {
      {1200, 500, 320, {280, 50, 640, 400}},     // 2 x 2 in 667 x 500
      {1200, 500, 640, {280, 50, 640, 400}},     // 1 x 2
      {1920, 1080, 320, {320, 40, 1280, 1000}},  // 4 x 5 in 1440 x 1080
      {1920, 1080, 640, {320, 40, 1280, 1000}},  // 2 x 5
      {1600, 1200, 320, {0, 0, 1600, 1200}},     // 5 x 6: exactly 4:3
      {800, 600, 320, {80, 0, 640, 600}},        // 2 x 3
      {500, 700, 320, {90, 250, 320, 200}},      // 1 x 1 in 500 x 375
      {500, 700, 640, {0, 162, 500, 375}},       // narrower than 640: the smooth area
      {300, 200, 320, {16, 0, 267, 200}},        // narrower than 320
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height, c.sourceWidth, 200, Scaling::Whole), c.area)
        << c.width << " x " << c.height << " for " << c.sourceWidth;
  }
}

// Window lengths and source lengths of an axis: the 1200 x 500 and 500 x 700 windows, full
// screen, the first windows, a whole multiple, one to one, and smaller than the picture.
struct AxisCase {
  int areaLength, sourceLength;
};
// No area here is shorter than its source. The limits on bands and blends in the next test hold
// only then; shorter areas have a test of their own.
constexpr AxisCase kEnlarging[] = {
    {667, 320}, {500, 200}, {500, 320}, {375, 200},  {667, 640},  {1440, 320}, {1440, 640}, {1080, 200},
    {800, 320}, {800, 640}, {600, 200}, {1024, 640}, {1000, 200}, {1280, 320}, {640, 640},  {4001, 320},
};

// Walks the taps along an axis and adds up what each source pixel receives, so that both the
// single taps and the totals over the band are checked.
TEST(PictureLayout, EverySourcePixelIsABandOfEqualWidthWithAtMostOneBlendAtEachEdge) {
  for (const AxisCase& c : kEnlarging) {
    SCOPED_TRACE(testing::Message() << c.sourceLength << " source pixels in " << c.areaLength);
    const AxisScale scale(c.areaLength, c.sourceLength);
    ASSERT_EQ(scale.areaLength(), c.areaLength);
    // Counted by source pixel: the window pixels that show it alone, and those that blend it with
    // the next one.
    std::vector<int> alone(c.sourceLength, 0), blends(c.sourceLength, 0);
    std::vector<double> weight(c.sourceLength, 0.0);
    // Starts at the first source pixel, so the checks of order hold for window pixel 0 too.
    Tap previous{0, 0, 0};
    for (int x = 0; x < c.areaLength; ++x) {
      const Tap& tap = scale[x];
      // Taps may not step back: the source pixels must appear in their order along the window.
      ASSERT_GE(tap.first, previous.first);
      ASSERT_GE(tap.second, previous.second);
      ASSERT_TRUE(tap.second == tap.first || tap.second == tap.first + 1);
      // The last source pixel has no next one to blend with, and a tap past it would read outside
      // the line.
      ASSERT_LT(tap.second, c.sourceLength);
      // An unblended pixel has one form only: both indices equal and no share. The code below
      // tells the two kinds apart by the indices alone.
      ASSERT_EQ(tap.second == tap.first, tap.secondShare == 0);
      // A full share isn't allowed, as that would be the next source pixel alone and has to be
      // written so.
      ASSERT_TRUE(tap.secondShare >= 0 && tap.secondShare < kShareOne);
      if (tap.second == tap.first) {
        ++alone[tap.first];
      } else {
        ++blends[tap.first];
        // The share is the part of the window pixel that the second source pixel covers.
        const double cover =
            static_cast<double>((x + 1LL) * c.sourceLength - static_cast<long long>(tap.second) * c.areaLength) /
            c.sourceLength;
        // With 320 in 667, window pixel 2 spans 2 to 3 and source pixel 1 starts at 667 / 320 =
        // 2.084. It covers (3 x 320 - 667) / 320 = 0.916 of the window pixel, and the share may
        // differ from that by rounding alone.
        EXPECT_NEAR(tap.secondShare, cover * kShareOne, 0.5) << "window pixel " << x;
      }
      // Each window pixel hands out a weight of one, split between its two source pixels;
      // unblended, all of it goes to the first.
      weight[tap.first] += 1.0 - tap.secondShare / static_cast<double>(kShareOne);
      weight[tap.second] += tap.secondShare / static_cast<double>(kShareOne);
      previous = tap;
    }
    const double length = static_cast<double>(c.areaLength) / c.sourceLength;
    const auto [fewest, most] = std::minmax_element(alone.begin(), alone.end());
    EXPECT_LE(*most - *fewest, 1);
    // With bands 2.084 wide, a source pixel may have between 1 and 3 window pixels to itself. At
    // one to one the lower limit is 0.
    EXPECT_GE(*fewest, static_cast<int>(std::floor(length)) - 1);
    EXPECT_LE(*most, static_cast<int>(std::ceil(length)));
    for (int source = 0; source < c.sourceLength; ++source) {
      // A blend is counted under its first source pixel, which makes this the number of blends at
      // the edge to its right or below it.
      EXPECT_LE(blends[source], 1) << "edge after source pixel " << source;
      // The weights add up to the true width of the band. Each of its two edges can be off by half
      // a unit of share, so the tolerance of two units leaves room.
      EXPECT_NEAR(weight[source], length, 2.0 / kShareOne) << "source pixel " << source;
    }
  }
}

TEST(PictureLayout, AWholeMultipleRepeatsEachSourcePixelAndBlendsNone) {
  const AxisScale scale(1000, 200);
  // The factor is 1000 / 200 = 5, so window pixels 5 to 9 all have the tap {1, 1, 0}.
  for (int x = 0; x < 1000; ++x) EXPECT_EQ(scale[x], (Tap{x / 5, x / 5, 0})) << x;
}

TEST(PictureLayout, AnAreaShorterThanThePictureBlendsTheTwoSourcePixelsNearestEachCentre) {
  // The extreme case is a single window pixel for 320 source pixels: its centre falls at 159.5,
  // halfway between pixels 159 and 160. The others it passes over count for nothing.
  const AxisCase cases[] = {{500, 640}, {120, 200}, {375, 640}, {1, 320}};
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceLength << " source pixels in " << c.areaLength);
    const AxisScale scale(c.areaLength, c.sourceLength);
    for (int x = 0; x < c.areaLength; ++x) {
      const Tap& tap = scale[x];
      // The window pixel's centre in source pixels, counted from the centre of source pixel 0,
      // hence the two halves. For 640 in 500, window pixel 0 gives 0.5 x 1.28 - 0.5 = 0.14.
      const double centre = (x + 0.5) * c.sourceLength / c.areaLength - 0.5;
      ASSERT_TRUE(tap.second == tap.first || tap.second == tap.first + 1);
      // The tap read as one position between its two pixels, which can be compared with the centre
      // directly.
      const double shown = tap.first + tap.secondShare / static_cast<double>(kShareOne);
      EXPECT_NEAR(shown, std::clamp(centre, 0.0, c.sourceLength - 1.0), 0.5 / kShareOne + 1e-9) << x;
    }
  }
}

// Works out each colour again in floating point from the taps and compares it with the scaled
// picture. The taps are taken as right here, since the axis tests check them.
TEST(PictureLayout, ColoursAreExactInsideASourcePixelAndBlendedInProportionAcrossAnEdge) {
  struct Case {
    int sourceWidth, areaWidth, areaHeight;
  };
  const Case cases[] = {{320, 667, 500},   {640, 667, 500}, {320, 500, 375},  {640, 1440, 1080},
                        {320, 1440, 1080}, {640, 800, 600}, {320, 1280, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWidth << " x 200 in " << c.areaWidth << " x " << c.areaHeight);
    const Image source = Checkered(c.sourceWidth, 200);
    const AxisScale columns(c.areaWidth, c.sourceWidth), rows(c.areaHeight, 200);
    const Image scaled = ScalePicture(source, columns, rows);
    ASSERT_EQ(scaled.width, c.areaWidth);
    ASSERT_EQ(scaled.height, c.areaHeight);
    // Counts the channels compared without tolerance, so that the test can't pass with no such
    // comparison made.
    long exact = 0;
    for (int y = 0; y < c.areaHeight; ++y) {
      const Tap& row = rows[y];
      for (int x = 0; x < c.areaWidth; ++x) {
        const Tap& column = columns[x];
        const std::uint8_t* got = PixelAt(scaled, x, y);
        for (int channel = 0; channel < 3; ++channel) {
          auto at = [&](int sx, int sy) { return static_cast<double>(PixelAt(source, sx, sy)[channel]); };
          const double across = column.secondShare / static_cast<double>(kShareOne);
          const double down = row.secondShare / static_cast<double>(kShareOne);
          // Blends along the source row first; the next line then blends two such rows by the
          // share of the window row.
          auto alongRow = [&](int sy) { return at(column.first, sy) * (1 - across) + at(column.second, sy) * across; };
          const double want = alongRow(row.first) * (1 - down) + alongRow(row.second) * down;
          // Both shares are zero, so the expected value is the source byte itself and the
          // comparison can be strict.
          if (column.secondShare == 0 && row.secondShare == 0) {
            ASSERT_EQ(got[channel], want) << "window pixel " << x << "," << y;
            ++exact;
          } else {
            // Half a step allows a single rounding at the end. Rounding after the columns and
            // again after the rows could go beyond it.
            ASSERT_NEAR(got[channel], want, 0.5 + 1e-9) << "window pixel " << x << "," << y;
          }
        }
      }
    }
    EXPECT_GT(exact, 0);
    // Where a source pixel is at least two window pixels wide and high, the window pixel at its
    // centre shows its colour exactly.
    if (c.areaWidth >= 2 * c.sourceWidth && c.areaHeight >= 400) {
      for (int sy = 0; sy < 200; ++sy) {
        for (int sx = 0; sx < c.sourceWidth; ++sx) {
          // A band two or more window pixels wide holds the pixel at its centre completely. With
          // 320 in 667, source pixel 1 spans 2.08 to 4.17 and its centre 3.13 gives window pixel
          // 3, which lies inside.
          const int x = static_cast<int>((sx + 0.5) * c.areaWidth / c.sourceWidth);
          const int y = static_cast<int>((sy + 0.5) * c.areaHeight / 200);
          const std::uint8_t* got = PixelAt(scaled, x, y);
          const std::uint8_t* want = PixelAt(source, sx, sy);
          ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
              << "source pixel " << sx << "," << sy;
        }
      }
    }
  }
}

// Drawing a stretch of a line must give the same pixels as cutting it out of the whole picture, or
// a partial redraw would leave seams.
TEST(PictureLayout, APartOfALineIsThatPartOfTheWholeLineInAnyPixelFormat) {
  struct Case {
    int sourceWidth, areaWidth;
  };
  const Case cases[] = {{320, 667}, {640, 667}, {320, 1440}, {640, 500}, {320, 1280}, {320, 250}};
  // 16-bit pixels, 5 bits of red and blue and 6 of green, and 32-bit ones with alpha set.
  const PixelPacking packings[] = {PixelPacking{}, PixelPacking{11, 5, 0, 3, 2, 3, 0},
                                   PixelPacking{0, 8, 16, 0, 0, 0, 0xFF000000u}};
  for (const Case& c : cases) {
    const Image source = Checkered(c.sourceWidth, 200);
    // Each source row is one and a half window rows high, so of the rows tried below, row 1 blends
    // two source rows in halves and the others show one alone.
    const AxisScale columns(c.areaWidth, c.sourceWidth), rows(300, 200);
    const Image whole = ScalePicture(source, columns, rows);
    for (const PixelPacking& packing : packings) {
      // One scaler serves all the rows and ranges of a format, so a result that depended on an
      // earlier call would show up here.
      LineScaler scaler(packing);
      for (const int y : {0, 1, 2, 150, 299}) {
        // The ranges run from x0 up to but not including x1. They include single pixels, both ends
        // of the line and starts in its middle.
        for (const auto& [x0, x1] :
             {std::pair{0, c.areaWidth}, std::pair{0, 1}, std::pair{7, 8}, std::pair{13, 101},
              std::pair{c.areaWidth - 3, c.areaWidth}, std::pair{c.areaWidth / 2, c.areaWidth}}) {
          SCOPED_TRACE(testing::Message() << c.sourceWidth << " in " << c.areaWidth << ", row " << y << ", pixels "
                                          << x0 << " to " << x1 << ", red at " << packing.redShift);
          // Filled with a pattern so that a pixel Scale leaves out can be told from one it wrote.
          std::vector<std::uint32_t> line(static_cast<std::size_t>(x1 - x0), 0xDEADBEEF);
          // The output starts at x0, not at the start of the line: line[0] is window pixel x0. The
          // row enters only as its tap, which says which source rows to blend.
          scaler.Scale(source, columns, rows[y], x0, x1, line.data());
          for (int x = x0; x < x1; ++x) {
            const std::uint8_t* rgb = PixelAt(whole, x, y);
            ASSERT_EQ(line[static_cast<std::size_t>(x - x0)], packing.Pack(rgb[0], rgb[1], rgb[2])) << "pixel " << x;
          }
        }
      }
    }
  }
  // Red 0xFF keeps its top 5 bits, 31, at bit 11; green 0x80 its top 6, 32, at bit 5; blue 0x08
  // its top 5, 1, at bit 0. That is 0xF800 + 0x400 + 1 = 0xFC01.
  EXPECT_EQ((PixelPacking{11, 5, 0, 3, 2, 3, 0}.Pack(0xFF, 0x80, 0x08)), 0xFC01u);
  // Here no bits are dropped: red stands in the lowest byte, blue in the third, and the fixed
  // alpha bits are added on top.
  EXPECT_EQ((PixelPacking{0, 8, 16, 0, 0, 0, 0xFF000000u}.Pack(1, 2, 3)), 0xFF030201u);
}

// Changes a rectangle of the source, scales the picture before and after, and compares the window
// pixels that differ with the rectangle WindowRect gives. It must miss none of them and take in
// little else.
TEST(PictureLayout, AChangedSourceRectangleRedrawsEveryWindowPixelItChangesWithTheBlendsAtItsEdges) {
  struct Case {
    int windowWidth, windowHeight, sourceWidth;
    PixelRect source;
  };
  const Case cases[] = {
      {1200, 500, 320, {104, 6, 8, 2}},                                          // a cursor, 40 columns
      {1200, 500, 640, {632, 192, 8, 8}},                                        // the last cell of 80 columns
      {1920, 1080, 320, {0, 0, 320, 200}},                                       // all of it
      {800, 600, 320, {5, 7, 1, 1}},                                             // one pixel
      {500, 700, 320, {13, 3, 3, 1}},      {500, 700, 640, {300, 100, 17, 5}},   // smaller than the picture
      {1024, 768, 640, {0, 0, 1, 1}},      {1600, 1200, 320, {319, 199, 1, 1}},  // a whole multiple: no blends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.x << "," << c.source.y << " " << c.source.width << "x"
                                    << c.source.height << " of " << c.sourceWidth << " in " << c.windowWidth << " x "
                                    << c.windowHeight);
    const PixelRect area = FitPicture(c.windowWidth, c.windowHeight, c.sourceWidth, 200, Scaling::Smooth);
    const AxisScale columns(area.width, c.sourceWidth), rows(area.height, 200);
    const PixelRect window = WindowRect(c.source, area, columns, rows);
    // The result is in window coordinates, margins included, and must stay inside the picture's
    // area even when the source rectangle touches an edge.
    EXPECT_GE(window.x, area.x);
    EXPECT_GE(window.y, area.y);
    EXPECT_LE(window.x + window.width, area.x + area.width);
    EXPECT_LE(window.y + window.height, area.y + area.height);

    // The picture before and after the rectangle changed: every window pixel that differs lies
    // in the rectangle redrawn.
    const Image before = Checkered(c.sourceWidth, 200);
    Image after = before;
    for (int y = c.source.y; y < c.source.y + c.source.height; ++y) {
      for (int x = c.source.x; x < c.source.x + c.source.width; ++x) {
        std::uint8_t* p = &after.rgb[(static_cast<std::size_t>(y) * c.sourceWidth + x) * 3];
        // Inverting a channel turns v into 255 - v. With the values Checkered gives, that moves it
        // by at least 65, enough to show through all but the thinnest blends.
        p[0] ^= 0xFF, p[1] ^= 0xFF, p[2] ^= 0xFF;
      }
    }
    const Image shownBefore = ScalePicture(before, columns, rows), shownAfter = ScalePicture(after, columns, rows);
    int left = -1, right = -1, top = -1, bottom = -1;  // of the window pixels that differ, inclusive
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) {
        const std::uint8_t* a = PixelAt(shownBefore, x, y);
        const std::uint8_t* b = PixelAt(shownAfter, x, y);
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
        // x and y count from the picture's corner, so the area's position is added before
        // comparing with the window rectangle.
        ASSERT_TRUE(x + area.x >= window.x && x + area.x < window.x + window.width && y + area.y >= window.y &&
                    y + area.y < window.y + window.height)
            << "window pixel " << x + area.x << "," << y + area.y << " changed outside the rectangle redrawn";
        left = left < 0 ? x : std::min(left, x), right = std::max(right, x);
        // Rows are visited from the top down, so the first one with a difference is the top and
        // the latest the bottom. Columns start again on each row and need min and max.
        top = top < 0 ? y : top, bottom = y;
      }
    }
    // Nor much more: at most the one window pixel on each side that blends so little of the
    // change that its colour rounds to what it was.
    ASSERT_GE(left, 0);
    // For the cursor at 104 in the 667 wide area, the change starts at 104 x 667 / 320 = 216.8, so
    // window pixel 216 is the first to blend it, and area.x + left is 266 + 216 = 482.
    EXPECT_LE(area.x + left - window.x, 1);
    // The rectangle's end is exclusive and right is inclusive, hence the 1 taken off.
    EXPECT_LE(window.x + window.width - 1 - (area.x + right), 1);
    EXPECT_LE(area.y + top - window.y, 1);
    EXPECT_LE(window.y + window.height - 1 - (area.y + bottom), 1);
  }
  const AxisScale columns(800, 320), rows(600, 200);
  // No source change means no redraw: an empty rectangle must not grow to a pixel by taking in the
  // blends at its edges.
  EXPECT_TRUE(WindowRect(PixelRect{}, PixelRect{0, 0, 800, 600}, columns, rows).empty());
}

}  // namespace
}  // namespace sdl
}  // namespace pc
