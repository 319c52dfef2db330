// The browser frontend's canvas frames: the changed rectangle as the canvas takes it, and a key
// wait's schedule of wakes, which blinks the cursor and the characters at the desktop's rates.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "frontends/web/CanvasFrames.h"

namespace pc::web {
namespace {

TEST(CanvasFrames, SendTheChangedRectangleAsOpaqueRgba) {
  Screen screen;
  screen.SetWidth(40);
  screen.SetTextColours(14, 1, 3);
  screen.Clear();
  screen.PutText("Il Palindreto");
  CanvasFrames frames;

  const auto first = frames.Next(screen, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->width, 320);
  EXPECT_EQ(first->height, 200);
  EXPECT_EQ(first->changed, (PixelRect{0, 0, 320, 200}));
  EXPECT_EQ(first->border, PaletteColour(3));
  const Image picture = RenderScreen(screen);
  ASSERT_EQ(frames.rgba().size(), picture.rgb.size() / 3 * 4);
  for (std::size_t i = 0, o = 0; i < picture.rgb.size(); i += 3, o += 4) {
    ASSERT_EQ(frames.rgba()[o], picture.rgb[i]) << i;
    ASSERT_EQ(frames.rgba()[o + 1], picture.rgb[i + 1]) << i;
    ASSERT_EQ(frames.rgba()[o + 2], picture.rgb[i + 2]) << i;
    ASSERT_EQ(frames.rgba()[o + 3], 255) << i;
  }
  EXPECT_FALSE(frames.Next(screen, 10).has_value());

  // The cursor's flip: its cell's two lowest rows, the cursor's yellow, then the blue under it.
  const auto hidden = frames.Next(screen, 140);
  ASSERT_TRUE(hidden.has_value());
  EXPECT_EQ(hidden->changed, (PixelRect{13 * 8, 6, 8, 2}));
  ASSERT_EQ(frames.rgba().size(), 8u * 2 * 4);
  const Rgb blue = PaletteColour(1);
  for (std::size_t o = 0; o < frames.rgba().size(); o += 4) {
    EXPECT_EQ((Rgb{frames.rgba()[o], frames.rgba()[o + 1], frames.rgba()[o + 2]}), blue) << o;
  }
}

// The frames of a key wait as the browser frontend sleeps through it: a frame, then a sleep
// of SleepMs, over durationMs. Returns the times of the frames.
std::vector<double> FramesOfAKeyWait(const Screen& screen, double durationMs) {
  CanvasFrames frames;
  std::vector<double> times;
  for (double ms = 0; ms < durationMs; ms += CanvasFrames::SleepMs(screen, ms)) {
    if (frames.Next(screen, ms)) times.push_back(ms);
  }
  return times;
}

TEST(CanvasFrames, AKeyWaitWakesJustAfterEachFlipOfWhatBlinksAtTheDesktopsRates) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> make;
    double halfPeriodMs;  // between two frames; 0: one frame only
  };
  const Case cases[] = {
      {"a cursor flips 7.5 times a second", [](Screen&) {}, kCursorHalfPeriodMs},
      {"blinking characters alone 3.7 times",
       [](Screen& s) {
         s.SetCursorHidden(true);
         s.SetTextColours(16 + 15, 4, 0);
         s.PutText("Premi un tasto");
       },
       kCharacterHalfPeriodMs},
      {"both: the cursor's rate",
       [](Screen& s) {
         s.SetTextColours(16 + 15, 4, 0);
         s.PutText("Premi un tasto");
       },
       kCursorHalfPeriodMs},
      {"nothing blinks", [](Screen& s) { s.SetCursorHidden(true); }, 0},
  };
  constexpr double kWaitMs = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    screen.SetWidth(40);
    c.make(screen);
    const std::vector<double> times = FramesOfAKeyWait(screen, kWaitMs);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times[0], 0);
    if (c.halfPeriodMs == 0) {
      EXPECT_EQ(times.size(), 1u);
      continue;
    }
    // One frame a flip, each less than 2 ms after it.
    EXPECT_EQ(times.size(), static_cast<std::size_t>(std::floor(kWaitMs / c.halfPeriodMs)) + 1);
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i], i * c.halfPeriodMs) << i;
      EXPECT_LT(times[i], i * c.halfPeriodMs + 2) << i;
    }
  }
}

TEST(CanvasFrames, AWaitSleepsAtMostASecond) {
  Screen screen;
  screen.SetWidth(40);
  EXPECT_NEAR(CanvasFrames::SleepMs(screen, 0), kCursorHalfPeriodMs + 1, 1e-9);
  EXPECT_NEAR(CanvasFrames::SleepMs(screen, 133), kCursorHalfPeriodMs - 133 + 1, 1e-9);
  screen.SetCursorHidden(true);
  EXPECT_EQ(CanvasFrames::SleepMs(screen, 0), kLongestSleepMs);
  screen.SelectGraphics();
  EXPECT_EQ(CanvasFrames::SleepMs(screen, 5000), kLongestSleepMs);
}

}  // namespace
}  // namespace pc::web
