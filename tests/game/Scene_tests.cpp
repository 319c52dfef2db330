// The scene of a run, checked on screen memory: the start picture, the cart at the track's ends,
// the labels and frames of each mode, a redraw of an unchanged state and the gauges.
#include <gtest/gtest.h>
#include <string>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Scene.h"
#include "platform/Renderer.h"
#include "tests/support/GraphicsText.h"

namespace game {
namespace {

using testing_support::GraphicsTextAt;

struct Machine {
  Machine() {
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
  }
  const pc::Screen& screen() const { return pc.screen(); }
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{};
  pc::Pc pc{frontend, pcFiles};
  Scene scene;
};

core::State StartState() {
  core::SimulationRecord r;
  r.initialAngle1 = -5;
  r.initialAngle2 = 5;
  return core::InitialState(r);
}

// The pixels of the rectangle with top-left corner (x, y), as a text to compare.
std::string Rectangle(const pc::Screen& screen, int x, int y, int width, int height) {
  std::string out;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) out += static_cast<char>('0' + screen.Pixel(column, row));
  }
  return out;
}

TEST(DrawScene, DrawsTheFramesAndLabelsOfEachMode) {
  struct Case {
    core::RunMode mode;
    float scale;
    const char* forceText;  // row 3 from column 2
    const char* labels;     // row 25, columns 1 to 40
    int forceFrame;         // pixel (1, 10)
  };
  const Case cases[] = {
      {core::RunMode::Demo, 80, "                   ", "                   0m                   ", 0},
      {core::RunMode::Game, 200, "Forza (Kgp): ______", " -80cm            0 cm            +80cm ", 1},
      {core::RunMode::Lesson, 266.66669f, "                   ", "                   0m                   ", 0},
  };
  for (const Case& c : cases) {
    Machine m;
    DrawScene(m.pc, c.mode, m.scene);
    EXPECT_EQ(m.screen().mode(), pc::ScreenMode::Graphics);
    EXPECT_EQ(m.screen().graphicsBackground(), 4);
    EXPECT_EQ(m.screen().palette(), 0);
    EXPECT_EQ(m.scene.pixelsPerMetre, c.scale);
    EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 2, 19), c.forceText);
    EXPECT_EQ(GraphicsTextAt(m.screen(), 3, 22, 14), "Tempo sec. : 0");
    EXPECT_EQ(GraphicsTextAt(m.screen(), 25, 1, 40), c.labels);
    EXPECT_EQ(m.screen().Pixel(1, 10), c.forceFrame);
    EXPECT_EQ(m.screen().Pixel(162, 27), c.forceFrame);
    EXPECT_EQ(m.screen().Pixel(164, 10), 3);  // the time frame
    EXPECT_EQ(m.screen().Pixel(319, 27), 3);
    EXPECT_EQ(m.scene.gaugeColumnX, 0.0f);
  }
}

TEST(DrawScene, CapturesTheCartAndPaintsTheFloorInsideItsOutline) {
  Machine m;
  DrawScene(m.pc, core::RunMode::Demo, m.scene);
  const pc::SpriteImage& cart = m.scene.cartImage;
  ASSERT_GE(cart.size(), 2u);
  EXPECT_EQ(cart[0], 34);  // 17 pixels of 2 bits
  EXPECT_EQ(cart[1], 20);
  // The capture corner was wiped with colour 2.
  EXPECT_EQ(Rectangle(m.screen(), 9, 6, 17, 21), std::string(17 * 21, '2'));
  // Floor and strip in colour 2 inside the colour-1 outline; nothing outside them.
  EXPECT_EQ(m.screen().Pixel(50, 160), 2);
  EXPECT_EQ(m.screen().Pixel(300, 170), 2);
  EXPECT_EQ(m.screen().Pixel(3, 178), 2);
  EXPECT_EQ(m.screen().Pixel(160, 137), 1);
  EXPECT_EQ(m.screen().Pixel(160, 170), 1);  // the centre mark
  EXPECT_EQ(m.screen().Pixel(20, 150), 0);   // left of the floor's slanted edge
  EXPECT_EQ(m.screen().Pixel(160, 130), 0);
  EXPECT_EQ(m.screen().Pixel(0, 178), 0);
}

TEST(DrawPendulum, PutsTheSpheresAtTheirStartCentresAndTheCartInTheMiddle) {
  Machine m;
  DrawScene(m.pc, core::RunMode::Demo, m.scene);
  const pc::Screen clean = m.screen();
  DrawPendulum(m.pc, m.scene, StartState());
  for (const auto& [x, y] : {std::pair{156, 86}, std::pair{160, 36}}) {
    EXPECT_EQ(m.screen().Pixel(x, y), 1) << x << "," << y;      // painted inside
    EXPECT_EQ(m.screen().Pixel(x + 2, y), 3) << x << "," << y;  // the ring
    EXPECT_EQ(m.screen().Pixel(x, y - 2), 3) << x << "," << y;
    EXPECT_EQ(m.screen().Pixel(x + 3, y), 0) << x << "," << y;
  }
  EXPECT_EQ(m.screen().Pixel(160, 136), 1);  // the rod leaves the hinge
  // The cart is at x = 152: putting it there again takes it away.
  EXPECT_NE(Rectangle(m.screen(), 152, 138, 17, 20), Rectangle(clean, 152, 138, 17, 20));
  m.pc.PutImage(152, 138, m.scene.cartImage);
  EXPECT_EQ(Rectangle(m.screen(), 152, 138, 17, 20), Rectangle(clean, 152, 138, 17, 20));
}

TEST(DrawPendulum, AtTheTrackLimitsOfAGameTheCartLiesAtXEightAndXTwoNinetySix) {
  for (const auto& [position, left] : {std::pair{0.72f, 296}, std::pair{-0.72f, 8}}) {
    Machine m;
    DrawScene(m.pc, core::RunMode::Game, m.scene);
    const pc::Screen clean = m.screen();
    core::State x = StartState();
    x[1] = position;
    DrawPendulum(m.pc, m.scene, x);
    EXPECT_NE(Rectangle(m.screen(), left, 138, 17, 20), Rectangle(clean, left, 138, 17, 20)) << position;
    m.pc.PutImage(left, 138, m.scene.cartImage);
    EXPECT_EQ(Rectangle(m.screen(), left, 138, 17, 20), Rectangle(clean, left, 138, 17, 20)) << position;
    EXPECT_EQ(m.scene.cartX, 200 * position + 160);
  }
}

TEST(RedrawScene, AnUnchangedStateLooksTheSameAndTheGaugesGoToColumnThirtyTwo) {
  Machine m;
  DrawScene(m.pc, core::RunMode::Demo, m.scene);
  const core::State x = StartState();
  DrawPendulum(m.pc, m.scene, x);
  const pc::Image before = pc::RenderScreen(m.screen());
  RedrawScene(m.pc, m.scene, x[1], x);
  EXPECT_EQ(pc::RenderScreen(m.screen()).rgb, before.rgb);
  ShowGauges(m.pc, m.scene, x[3], x[5], x);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 8, 32, 9), "P   -5.0 ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 9, 32, 9), "A   -5.0 ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 14, 32, 9), "P   +5.0 ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 15, 32, 9), "A   +5.0 ");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 8, 1, 9), "         ");
  EXPECT_EQ(m.scene.gaugeColumnX, 248.0f);
}

TEST(ShowGauges, ACartRightOfTheCentreMovesThemToColumnOneAndTheOldBlockIsWiped) {
  Machine m;
  DrawScene(m.pc, core::RunMode::Game, m.scene);
  core::State x = StartState();
  DrawPendulum(m.pc, m.scene, x);
  ShowGauges(m.pc, m.scene, x[3], x[5], x);
  core::State right = x;
  right[1] = 0.01f;
  right[3] = -0.2181662f;  // -12.5 degrees: shown as +12.5
  RedrawScene(m.pc, m.scene, x[1], right);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 8, 32, 8), "        ");  // wiped at x = 248
  ShowGauges(m.pc, m.scene, x[3], x[5], right);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 14, 1, 8), "P   +5.0");
  EXPECT_EQ(GraphicsTextAt(m.screen(), 15, 1, 8), "A  +12.5");
  EXPECT_EQ(m.scene.gaugeColumnX, 0.0f);
  RedrawScene(m.pc, m.scene, right[1], right);
  EXPECT_EQ(GraphicsTextAt(m.screen(), 15, 1, 8), "        ");  // now the box at x = 0 is wiped
}

}  // namespace
}  // namespace game
