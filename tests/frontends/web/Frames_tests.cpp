// The browser frontend's frames: what changed between two pictures, and rendering only when
// the screen or the blink phase changes what is shown.
#include "frontends/web/Frames.h"

#include <gtest/gtest.h>

namespace pc::web {
namespace {

Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  return image;
}

void Paint(Image& image, int x, int y) { image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + 1] = 200; }

TEST(Frames, TheChangedRectangleHoldsEveryChangedPixelAndNoMore) {
  const Image before = Blank(320, 200);
  EXPECT_TRUE(ChangedRect(before, before).empty());

  Image one = before;
  Paint(one, 17, 33);
  EXPECT_EQ(ChangedRect(before, one), (PixelRect{17, 33, 1, 1}));

  Image corners = before;
  Paint(corners, 0, 199);
  Paint(corners, 319, 0);
  EXPECT_EQ(ChangedRect(before, corners), (PixelRect{0, 0, 320, 200}));

  Image spread = before;
  Paint(spread, 40, 10);
  Paint(spread, 8, 90);
  EXPECT_EQ(ChangedRect(before, spread), (PixelRect{8, 10, 33, 81}));

  // Another size (80 columns after 40) is a whole new picture.
  EXPECT_EQ(ChangedRect(before, Blank(640, 200)), (PixelRect{0, 0, 640, 200}));
}

TEST(Frames, OnlyACursorShownOrABlinkingCharacterBlinks) {
  Screen screen;
  screen.SetWidth(40);
  EXPECT_TRUE(SomethingBlinks(screen));  // the cursor at row 1, column 1
  screen.SetCursorHidden(true);
  EXPECT_FALSE(SomethingBlinks(screen));
  screen.SetTextColours(16 + 14, 1, 0);  // blinking yellow
  screen.PutText("A");
  EXPECT_TRUE(SomethingBlinks(screen));
  screen.SelectGraphics();
  EXPECT_FALSE(SomethingBlinks(screen));
}

TEST(Frames, ThePictureFollowsTheScreenAndTheBlinkPhase) {
  Screen screen;
  screen.SetWidth(40);
  screen.PutText("Il Palindreto");
  FrameSource frames;
  // The cursor is after the text, so the two phases differ in its cell only.
  const Image visible = frames.Picture(screen, 0);
  const Image hidden = frames.Picture(screen, 1);
  EXPECT_EQ(ChangedRect(visible, hidden), (PixelRect{13 * 8, 6, 8, 2}));
  const Image* cached = &frames.Picture(screen, 0);
  EXPECT_EQ(ChangedRect(*cached, visible), PixelRect{});

  // Any change of the screen is seen: text, colours, the cursor, the mode.
  screen.PutText("!");
  EXPECT_FALSE(ChangedRect(visible, frames.Picture(screen, 0)).empty());
  screen.SetCursorHidden(true);
  EXPECT_TRUE(ChangedRect(frames.Picture(screen, 0), frames.Picture(screen, 1)).empty());
  screen.SelectGraphics();
  screen.SetPixel(5, 7, 3);
  const Image graphics = frames.Picture(screen, 1);
  EXPECT_EQ(ChangedRect(Blank(320, 200), graphics), (PixelRect{5, 7, 1, 1}));
  screen.SetGraphicsColours(1, 0);
  EXPECT_EQ(ChangedRect(graphics, frames.Picture(screen, 0)), (PixelRect{0, 0, 320, 200}));
}

}  // namespace
}  // namespace pc::web
