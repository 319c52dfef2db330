// The display: the blink's timing, what blinks on a screen, the changed rectangle, and frames
// that come only for a new screen or a new visible phase.
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "platform/Display.h"

namespace pc {
namespace {

// The block lights its whole cell, so printing it changes all 8 by 8 pixels. A letter would leave
// some pixels as they were and could give a smaller changed rectangle.
constexpr char kFullBlock[] = "\xDB";

// Both blinks start visible at 0 and flip at multiples of their half period, about 133.5 ms for
// the cursor and 267 ms for the characters. At 410 ms the cursor has flipped three times and the
// characters once, so both are hidden.
TEST(DisplayBlink, TheCursorBlinksTwiceAsFastAsTheCharacters) {
  struct Case {
    double ms;
    bool characters, cursor;
  };
  const Case cases[] = {{0, true, true},     {130, true, true}, {140, true, false}, {270, false, true},
                        {410, false, false}, {540, true, true}, {1080, true, true}};
  for (const Case& c : cases) {
    const BlinkPhase phase = BlinkAt(c.ms);
    EXPECT_EQ(phase.charactersVisible, c.characters) << c.ms;
    EXPECT_EQ(phase.cursorVisible, c.cursor) << c.ms;
  }
  EXPECT_NEAR(NextBlinkChangeMs(0), 133.5, 0.1);
  EXPECT_NEAR(NextBlinkChangeMs(140), 267.0, 0.1);
  // About 3.7 flips of the cursor and 1.9 of the characters a second.
  EXPECT_NEAR(1000.0 / kCursorHalfPeriodMs, 7.49, 0.01);
  EXPECT_NEAR(1000.0 / (2 * kCharacterHalfPeriodMs), 1.87, 0.01);
}

// A flip counts as the next change only if the screen has something that follows it. With nothing
// blinking the answer is kNeverMs, so a caller has no blink to wait for.
TEST(DisplayBlink, OnlyACursorShownOrABlinkingCharacterBlinksAndSetsTheNextChange) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> make;
    // The order is the reverse of the Case in the test before, where characters come first. The
    // rows are filled by position, so a row copied between the two would swap its flags without an
    // error.
    bool cursor, characters;
    double fromMs, nextMs;  // the next change after fromMs
  };
  const Case cases[] = {
      {"a cursor on a text screen", [](Screen& s) { s.SetWidth(40); }, true, false, 0, kCursorHalfPeriodMs},
      {"the cursor goes with the characters",
       [](Screen& s) {
         // Adding 16 to the foreground colour makes the text blink. From 140 ms the cursor's next
         // flip is its second, at 267 ms, which is also the first flip of the characters.
         s.SetWidth(40);
         s.SetTextColours(16 + 14, 1, 0);
         s.PutText("A");
       },
       true, true, 140, 2 * kCursorHalfPeriodMs},
      {"a hidden cursor",
       [](Screen& s) {
         s.SetWidth(40);
         s.SetCursorHidden(true);
       },
       false, false, 0, kNeverMs},
      {"a cursor past the last column",
       [](Screen& s) {
         s.SetWidth(40);
         // Printing in column 40 leaves the cursor beyond the last column, where it isn't drawn
         // and so can't set a next change.
         s.Locate(3, 40);
         s.PutText("A");
       },
       false, false, 0, kNeverMs},
      {"blinking characters alone",
       [](Screen& s) {
         s.SetWidth(40);
         // With the cursor showing, its flip at about 400 ms would come before the characters'
         // flip at 534 ms, the one expected after 300 ms.
         s.SetCursorHidden(true);
         s.SetTextColours(16 + 2, 0, 0);
         s.PutText("A");
       },
       false, true, 300, 2 * kCharacterHalfPeriodMs},
      {"a blinking character in the last cell of 80 columns",
       [](Screen& s) {
         s.SetWidth(80);
         s.SetCursorHidden(true);
         // The high bit of the attribute 0x87 is the blink bit. Rows and columns count from 1, so
         // this is the very last cell, and a search that stopped early or took 40 columns for
         // granted would miss it.
         s.SetCell(kTextRows, 80, 'A', 0x87);
       },
       false, true, 0, kCharacterHalfPeriodMs},
      {"the graphics screen, whatever its bytes hold",
       [](Screen& s) {
         s.SelectGraphics();
         for (int x = 0; x < kGraphicsWidth; ++x) s.SetPixel(x, 0, 2);
       },
       false, false, 0, kNeverMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    c.make(screen);
    EXPECT_EQ(CursorShows(screen), c.cursor);
    EXPECT_EQ(HasBlinkingCharacters(screen), c.characters);
    EXPECT_EQ(SomethingBlinks(screen), c.cursor || c.characters);
    // kNeverMs is a marker and is compared exactly. The other times are worked out in floating
    // point and get a small tolerance.
    if (c.nextMs == kNeverMs) {
      EXPECT_EQ(NextBlinkChangeMs(screen, c.fromMs), kNeverMs);
    } else {
      EXPECT_NEAR(NextBlinkChangeMs(screen, c.fromMs), c.nextMs, 1e-9);
    }
  }
}

// A black picture of three bytes a pixel, rows one after another without padding: 320 by 200 takes
// 192000 bytes.
Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  return image;
}

// Changes just the last of the pixel's three bytes, so a comparison that looked at the first alone
// would find nothing. In a picture 320 wide, pixel (17, 33) has its byte at (33 * 320 + 17) * 3 +
// 2 = 31733. The point must lie inside the picture, as nothing checks it.
void Paint(Image& image, int x, int y) { image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + 2] = 200; }

// The rectangle runs from the smallest to the largest changed x and y, both included: (40, 10) and
// (8, 90) give x 8 to 40 and y 10 to 90, hence 33 by 81. No change gives the empty rectangle.
TEST(DisplayChangedRect, HoldsEveryChangedPixelAndNoMore) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> painted;
    PixelRect changed;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{17, 33}}, {17, 33, 1, 1}},
      {"the first and the last pixel of a row", {{0, 5}, {319, 5}}, {0, 5, 320, 1}},
      {"opposite corners", {{0, 199}, {319, 0}}, {0, 0, 320, 200}},
      {"two apart", {{40, 10}, {8, 90}}, {8, 10, 33, 81}},
  };
  const Image before = Blank(320, 200);
  for (const Case& c : cases) {
    Image after = before;
    for (const auto& [x, y] : c.painted) Paint(after, x, y);
    EXPECT_EQ(ChangedRect(before, after), c.changed) << c.what;
  }
  // Another size (80 columns after 40) is a whole new picture.
  EXPECT_EQ(ChangedRect(before, Blank(640, 200)), (PixelRect{0, 0, 640, 200}));
}

// The picture of a 40-column cell's cursor (its two lowest rows) and of a whole cell.
PixelRect CursorOf(int row, int column) { return {(column - 1) * 8, (row - 1) * 8 + 6, 8, 2}; }
// Rows and columns count from 1 and pixels from 0. CellOf(5, 5) is {32, 32, 8, 8}, and CursorOf(1,
// 14) is {104, 6, 8, 2}.
PixelRect CellOf(int row, int column) { return {(column - 1) * 8, (row - 1) * 8, 8, 8}; }

// The steps share one Screen and one Display, so each starts from what the ones before it left.
// Adding, moving or retiming a step can change what later steps should expect.
TEST(DisplayFrames, ComeForANewScreenOrANewVisiblePhaseWithWhatChanged) {
  struct Step {
    const char* what;
    std::function<void(Screen&, Display&)> change;  // before the frame; empty for none
    double ms;
    std::optional<PixelRect> changed;  // nothing: no frame
    // Set for the first frame, a new size, a new border or an invalidated display. A rectangle
    // that covers the picture isn't enough: the new background colour changes all 320 by 200
    // pixels and still isn't whole.
    bool whole = false;
    bool screenChanged = false;  // HasChanged though no frame comes: the same picture
  };
  const PixelRect all40{0, 0, 320, 200};
  const std::vector<Step> steps = {
      {"the first frame is whole", {}, 0, all40, true},
      {"the same phase shows nothing new", {}, 100, std::nullopt},
      {"the cursor's flip is its cell's two lowest rows", {}, 140, CursorOf(1, 14)},
      {"and its flip back", {}, 270, CursorOf(1, 14)},
      {"a character printed where the cursor was, the cursor one on",
       [](Screen& s, Display&) { s.PutText(kFullBlock); }, 300, PixelRect{13 * 8, 0, 16, 8}},
      {"the cursor hidden in its visible phase", [](Screen& s, Display&) { s.SetCursorHidden(true); }, 310,
       CursorOf(1, 15)},
      {"a hidden cursor has no phase", {}, 410, std::nullopt},
      {"a hidden cursor moved: a new screen with the same picture", [](Screen& s, Display&) { s.Locate(5, 5); }, 420,
       std::nullopt, false, true},
      {"a blinking character printed in its hidden phase: the cell's background",
       [](Screen& s, Display&) {
         // At 430 ms the characters are hidden, from 267 to 534 ms, so the block shows as
         // background colour 1. That still differs from the black cell, and a frame comes.
         s.SetTextColours(16 + 14, 1, 0);
         s.PutText(kFullBlock);
       },
       430, CellOf(5, 5)},
      {"the blinking character shows", {}, 540, CellOf(5, 5)},
      {"a flip of the hidden cursor shows nothing", {}, 600, std::nullopt},
      {"a new border colour is whole", [](Screen& s, Display&) { s.SetTextColours(7, 0, 4); }, 610, all40, true},
      {"80 columns are a new size", [](Screen& s, Display&) { s.SetWidth(80); }, 620, PixelRect{0, 0, 640, 200}, true},
      {"an invalidated display sends all again", [](Screen&, Display& d) { d.Invalidate(); }, 630,
       PixelRect{0, 0, 640, 200}, true},
      {"graphics: a new size, the border black", [](Screen& s, Display&) { s.SelectGraphics(); }, 640, all40, true},
      {"one pixel", [](Screen& s, Display&) { s.SetPixel(5, 7, 3); }, 650, PixelRect{5, 7, 1, 1}},
      {"another background colour, the same border", [](Screen& s, Display&) { s.SetGraphicsColours(1, 0); }, 660,
       all40},
      {"no blink on the graphics screen", {}, 940, std::nullopt},
  };

  Screen screen;
  screen.SetWidth(40);
  // These 13 characters leave the cursor in column 14, where the first steps expect it to blink.
  screen.PutText("Il Palindreto");
  Display display;
  Image previous;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.change) step.change(screen, display);
    // Asking must not use up the change, since NextFrame has still to find it. For the moved
    // hidden cursor this is true although no frame follows.
    EXPECT_EQ(display.HasChanged(screen, step.ms), step.changed.has_value() || step.screenChanged);
    const std::optional<FrameUpdate> update = display.NextFrame(screen, step.ms);
    // Ends the test on a mismatch, because the code below reads both optionals and later steps
    // build on this one.
    ASSERT_EQ(update.has_value(), step.changed.has_value());
    // Whether a frame came or not, the display now shows this screen in this phase.
    EXPECT_FALSE(display.HasChanged(screen, step.ms));
    // Drawn afresh from the screen, so a stale picture kept by the display would show up, also on
    // steps without a frame.
    const Image expected = RenderScreen(screen, BlinkAt(step.ms));
    EXPECT_EQ(display.picture().width, expected.width);
    EXPECT_TRUE(display.picture().rgb == expected.rgb);
    if (!update) continue;
    EXPECT_EQ(update->changed, *step.changed);
    EXPECT_EQ(update->whole, step.whole);
    EXPECT_EQ(update->border, BorderColour(screen));
    // A whole frame reports the full picture even when no pixel differs, as after Invalidate, so
    // comparing it with the previous picture would not give the same rectangle.
    if (!step.whole) {
      EXPECT_EQ(update->changed, ChangedRect(previous, display.picture()));
    }
    previous = display.picture();
  }
}

// A flip back to a phase already drawn makes a frame but no new rendering: the cursor's 75 frames
// come from two pictures.
TEST(DisplayFrames, RenderEachScreenOnceForEachPhaseThatShows) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> make;
    int renderings;  // over ten seconds polled every 10 ms
    int frames;
  };
  // Characters flip 37 times in ten seconds, which makes 38 frames with the first. With both
  // blinking there are four pictures but still 75 frames, because each flip of the characters
  // falls together with one of the cursor.
  const Case cases[] = {
      {"nothing blinks", [](Screen& s) { s.SetCursorHidden(true); }, 1, 1},
      // 74 flips in ten seconds, after the first frame.
      {"a cursor", [](Screen&) {}, 2, 75},
      {"blinking characters",
       [](Screen& s) {
         s.SetCursorHidden(true);
         s.SetTextColours(16 + 7, 0, 0);
         s.PutText("Premi un tasto");
       },
       2, 38},
      {"both",
       [](Screen& s) {
         s.SetTextColours(16 + 7, 0, 0);
         s.PutText("Premi un tasto");
       },
       4, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen screen;
    screen.SetWidth(40);
    c.make(screen);
    Display display;
    int frames = 0;
    // A poll every 10 ms is far shorter than a half period, so no flip is skipped. Each frame adds
    // 1 to the count.
    for (int ms = 0; ms < 10000; ms += 10) frames += display.NextFrame(screen, ms).has_value();
    EXPECT_EQ(display.renderCount(), static_cast<std::uint64_t>(c.renderings));
    EXPECT_EQ(frames, c.frames);
  }

  // A screen that changes is rendered anew each time, and only then.
  Screen screen;
  screen.SetWidth(40);
  screen.SetCursorHidden(true);
  Display display;
  // All times stay below 5 ms, within the first phase, so the new text alone can bring a frame.
  // The second call of each round finds the same screen and must neither return a frame nor
  // render.
  for (int i = 0; i < 5; ++i) {
    screen.PutText("x");
    EXPECT_TRUE(display.NextFrame(screen, i).has_value());
    EXPECT_FALSE(display.NextFrame(screen, i + 0.5).has_value());
  }
  EXPECT_EQ(display.renderCount(), 5u);
}

}  // namespace
}  // namespace pc
