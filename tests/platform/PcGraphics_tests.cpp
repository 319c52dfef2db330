// The graphics services of the machine: the last point used, the graphics screen they need,
// and formatted print at the cursor.
#include <gtest/gtest.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "tests/support/GraphicsText.h"

namespace pc {
namespace {

// Drives the drawing and printing calls of Pc on a headless front end and checks what they leave
// on the screen: pixels, characters and the cursor. Every test builds its own machine, so the
// mode, the last point and the cursor start afresh. The drawing tests select the graphics screen
// first, since without it the calls throw; the test of that rule leaves the selection out.
struct Machine {
  Machine() {
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
  }
  headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{};
  // Built from the two members above, so it must stay declared after them: members are constructed
  // in order of declaration and destroyed in reverse.
  Pc pc{frontend, pcFiles};
};

TEST(PcGraphics, ALineFromTheLastPointGoesOnFromWhereTheLastOperationEnded) {
  Machine m;
  m.pc.SelectGraphicsScreen();
  m.pc.LineTo(160, 90, 1);  // after clearing, the last point is the centre
  EXPECT_EQ(m.pc.screen().Pixel(160, 100), 1);
  EXPECT_EQ(m.pc.screen().Pixel(160, 95), 1);
  // The line ends at (24, 20), so the next one runs straight down column 24 and crosses (24, 23).
  m.pc.Line(10, 20, 24, 20, 1);
  m.pc.LineTo(24, 25, 2);
  EXPECT_EQ(m.pc.screen().Pixel(24, 23), 2);
  m.pc.Circle(50, 50, 2, 3);
  // The circle's radius of 2 reaches column 52 at most, so a lit pixel at column 53 can come only
  // from the three steps to the right.
  m.pc.Draw("R3");
  EXPECT_EQ(m.pc.screen().Pixel(53, 50), 3);  // from the centre of the circle
  m.pc.Box(70, 70, 80, 75, 1);
  m.pc.LineTo(90, 75, 2);
  EXPECT_EQ(m.pc.screen().Pixel(85, 75), 2);
  m.pc.ClearScreen();
  m.pc.LineTo(161, 100, 1);
  EXPECT_EQ(m.pc.screen().Pixel(160, 100), 1);
}

TEST(PcGraphics, DrawingNeedsTheGraphicsScreen) {
  Machine m;
  SpriteImage image(10, 0);
  EXPECT_THROW(m.pc.Line(0, 0, 5, 5, 1), PlatformError);
  EXPECT_THROW(m.pc.Box(0, 0, 5, 5, 1), PlatformError);
  EXPECT_THROW(m.pc.FilledBox(0, 0, 5, 5, 1), PlatformError);
  EXPECT_THROW(m.pc.Circle(5, 5, 2, 1), PlatformError);
  EXPECT_THROW(m.pc.Paint(5, 5, 1, 3), PlatformError);
  EXPECT_THROW(m.pc.GetImage(0, 0, 1, 1, image), PlatformError);
  EXPECT_THROW(m.pc.PutImage(0, 0, {4, 1, 0}), PlatformError);
  EXPECT_THROW(m.pc.Draw("U1"), PlatformError);
  EXPECT_EQ(m.pc.screen().CharAt(1, 1), ' ');
}

TEST(PcGraphics, PrintUsingPrintsTheFormattedNumberAtTheCursorInColourThree) {
  Machine m;
  m.pc.SelectGraphicsScreen();
  m.pc.Locate(8, 32);
  // The underscore makes the blank after it literal, and "+###.#" is six wide: "P", " " and "
  // -5.0" fill columns 32 to 39 and leave the cursor at 40. The ten characters read from column 31
  // take in one blank on either side.
  m.pc.PrintUsing("P_ +###.#", -5.0f);
  EXPECT_EQ(testing_support::GraphicsTextAt(m.pc.screen(), 8, 31, 10), " P   -5.0 ");
  EXPECT_EQ(m.pc.screen().cursorColumn(), 40);
  m.pc.SelectTextScreen();
  m.pc.Locate(4, 35);
  m.pc.PrintUsing("####", 8940);
  EXPECT_EQ(m.pc.screen().CharAt(4, 35), '8');
  EXPECT_EQ(m.pc.screen().CharAt(4, 38), '0');
}

}  // namespace
}  // namespace pc
