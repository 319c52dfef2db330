// The scene of a run: drawn once at its start, then the moving parts erased and drawn anew at
// every check. It only draws; the run computes nothing from it.
#include "game/Scene.h"

#include <cmath>
#include <utility>

#include "game/Pages.h"
#include "platform/Graphics.h"

namespace game {
namespace {

// Pixel values of palette 0; 0 shows the red background, like 2.
constexpr int kGreen = 1;
constexpr int kRed = 2;
constexpr int kBrown = 3;
constexpr int kRedBackground = 4;

constexpr int kCartWidth = 17;
constexpr int kCartHeight = 20;
constexpr int kCartTop = 138;
constexpr int kHingeY = 136;
constexpr float kRodPixels = 50;
constexpr int kSphereRadius = 2;

// Half the screen, 160 pixels, spans 160 / 80 = 2 m in Demo, 0.8 m in Game and 0.6 m in Lesson.
constexpr float kDemoScale = 80;
constexpr float kGameScale = 200;
constexpr float kLessonScale = 266.6667f;

// Sphere centres of the drawing kept in the scene.
struct Spheres {
  float s1x, s1y, s2x, s2y;
};

// The kept offsets are subtracted because dx1 and dx2 hold minus the sine and y grows downwards.
// With both rods upright at the centre, the spheres lie at (160, 86) and (160, 36).
Spheres SpheresOf(const Scene& scene) {
  const float s1x = scene.cartX - scene.dx1;
  const float s1y = kHingeY - scene.dy1;
  return {s1x, s1y, s1x - scene.dx2, s1y - scene.dy2};
}

// The hinge is drawn at 160 for position 0, and 152 is 8 less, which centres the 17-pixel image on
// it: it then covers x = 152 to 168.
int CartLeft(const Scene& scene, float position) { return Nearest(scene.pixelsPerMetre * position + 152); }

// Draws the cart near the top left corner only as a pattern for GetImage. Each outline is closed
// before its Paint, since the fill spreads until it meets green.
void DrawCart(pc::Pc& pc) {
  pc.Line(10, 20, 24, 20, kGreen);  // the body, wider at the bottom
  pc.LineTo(19, 12, kGreen);
  pc.LineTo(15, 12, kGreen);
  pc.LineTo(10, 20, kGreen);
  pc.Paint(17, 15, kBrown, kGreen);
  for (const int wheelX : {12, 17, 22}) {
    pc.Circle(wheelX, 23, 2, kGreen);
    pc.Paint(wheelX, 23, kBrown, kGreen);
  }
  pc.Circle(17, 9, 2, kGreen);  // the hinge knob
  pc.Paint(17, 9, kBrown, kGreen);
}

void DrawFloor(pc::Pc& pc) {
  pc.Line(1, 180, 319, 180, kGreen);  // the front strip
  pc.LineTo(319, 177, kGreen);
  pc.LineTo(1, 177, kGreen);
  pc.LineTo(1, 180, kGreen);
  pc.Line(319, 177, 279, 137, kGreen);  // the floor, far edge at y = 137
  pc.LineTo(41, 137, kGreen);
  pc.LineTo(1, 177, kGreen);
  pc.Paint(50, 160, kRed, kGreen);
  pc.Paint(3, 178, kRed, kGreen);
  // Drawn after the fills, because it crosses the front strip and would stop the one started at
  // (3, 178) at x = 160.
  pc.Line(160, 165, 160, 182, kGreen);  // the centre mark
}

void PrintAt(pc::Pc& pc, int row, int column, const char* text) {
  pc.Locate(row, column);
  pc.Print(text);
}

// Steps 2 to 4 of drawing the pendulum: new geometry, rods, spheres.
void DrawRodsAndSpheres(pc::Pc& pc, Scene& scene, const core::State& x) {
  // Overwrites the geometry of the last drawing, so the old rods and spheres must be erased before
  // this point.
  scene.cartX = scene.pixelsPerMetre * x[1] + 160;
  scene.dx1 = -kRodPixels * std::sin(x[3]);
  scene.dy1 = kRodPixels * std::cos(x[3]);
  scene.dx2 = -kRodPixels * std::sin(x[5]);
  scene.dy2 = kRodPixels * std::cos(x[5]);
  const Spheres s = SpheresOf(scene);
  pc.Line(Nearest(scene.cartX), kHingeY, Nearest(s.s1x), Nearest(s.s1y), kGreen);
  pc.LineTo(Nearest(s.s2x), Nearest(s.s2y), kGreen);
  for (const auto& [cx, cy] : {std::pair{s.s1x, s.s1y}, std::pair{s.s2x, s.s2y}}) {
    pc.Circle(Nearest(cx), Nearest(cy), kSphereRadius, kBrown);
    pc.Paint(Nearest(cx), Nearest(cy), kGreen, kBrown);
  }
}

}  // namespace

int Nearest(float v) { return static_cast<int>(std::lround(v)); }

void DrawScene(pc::Pc& pc, core::RunMode mode, Scene& scene) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(kRedBackground, 0);
  pc.ClearScreen();
  pc.Beep();

  DrawCart(pc);
  scene.cartImage.assign(pc::SpriteImageElements(kCartWidth, kCartHeight), 0);
  pc.GetImage(9, 7, 25, 26, scene.cartImage);
  // The pattern has to go once it is captured, as the force frame of a game is drawn over the same
  // corner.
  pc.FilledBox(9, 6, 25, 26, kRed);

  DrawFloor(pc);

  if (mode == core::RunMode::Game) {
    PrintAt(pc, 25, 2, "-80cm");
    PrintAt(pc, 25, 19, "0 cm");
    PrintAt(pc, 25, 35, "+80cm");
  } else {
    PrintAt(pc, 25, 20, "0m");
  }
  scene.pixelsPerMetre = mode == core::RunMode::Demo   ? kDemoScale
                         : mode == core::RunMode::Game ? kGameScale
                                                       : kLessonScale;
  if (mode == core::RunMode::Game) {
    pc.Box(1, 10, 162, 27, kGreen);
    PrintAt(pc, 3, 2, Text(Msg::RunForcePrompt));
  }
  pc.Box(164, 10, 319, 27, kBrown);
  PrintAt(pc, 3, 22, Text(Msg::RunTimePrompt));
  // No gauges are printed yet, but the first RedrawScene clears a block at this x.
  scene.gaugeColumnX = 0;
}

void DrawPendulum(pc::Pc& pc, Scene& scene, const core::State& x) {
  // XOR puts the cart down and, at the same place, takes it off again. On the floor's value 2 the
  // image's 1 shows as 3 and its 3 as 1.
  pc.PutImage(CartLeft(scene, x[1]), kCartTop, scene.cartImage, pc::PutAction::Xor);
  DrawRodsAndSpheres(pc, scene, x);
}

// previousX1 must be the position the cart was last drawn at, or the first XOR leaves a second
// cart instead of removing the old one.
void RedrawScene(pc::Pc& pc, Scene& scene, float previousX1, const core::State& x) {
  pc.PutImage(CartLeft(scene, previousX1), kCartTop, scene.cartImage, pc::PutAction::Xor);
  pc.PutImage(CartLeft(scene, x[1]), kCartTop, scene.cartImage, pc::PutAction::Xor);
  // Covers text rows 8 to 15 (y = 56 to 119) on the side printed last. It may cut through the
  // rods, so it comes before they are drawn anew.
  pc.FilledBox(Nearest(scene.gaugeColumnX), 53, Nearest(scene.gaugeColumnX + 71), 120, kRed);
  const Spheres old = SpheresOf(scene);
  pc.Line(Nearest(scene.cartX), kHingeY, Nearest(old.s1x), Nearest(old.s1y), kRed);
  pc.LineTo(Nearest(old.s2x), Nearest(old.s2y), kRed);
  for (const auto& [cx, cy] : {std::pair{old.s1x, old.s1y}, std::pair{old.s2x, old.s2y}}) {
    pc.FilledBox(Nearest(cx - 5), Nearest(cy - 5), Nearest(cx + 5), Nearest(cy + 5), kRed);
  }
  DrawRodsAndSpheres(pc, scene, x);
}

namespace {

constexpr int kOutlineHalf = 3;  // the square around an outline's sphere: 7 x 7 pixels

// Drawing and erasing share this path, so the red strokes hit exactly the pixels of the brown
// ones.
void StrokeOutline(pc::Pc& pc, const Outline& o, int colour) {
  pc.Line(Nearest(o.cartX), kHingeY, Nearest(o.s1x), Nearest(o.s1y), colour);
  pc.LineTo(Nearest(o.s2x), Nearest(o.s2y), colour);
  for (const auto& [cx, cy] : {std::pair{o.s1x, o.s1y}, std::pair{o.s2x, o.s2y}}) {
    pc.Box(Nearest(cx) - kOutlineHalf, Nearest(cy) - kOutlineHalf, Nearest(cx) + kOutlineHalf,
           Nearest(cy) + kOutlineHalf, colour);
  }
}

}  // namespace

// Overwrites the kept coordinates without erasing, so EraseOutline has to run first, or the old
// outline can no longer be found and stays on the screen.
void DrawOutline(pc::Pc& pc, const Scene& scene, Outline& outline, const core::State& x) {
  outline.cartX = scene.pixelsPerMetre * x[1] + 160;
  outline.s1x = outline.cartX + kRodPixels * std::sin(x[3]);
  outline.s1y = kHingeY - kRodPixels * std::cos(x[3]);
  outline.s2x = outline.s1x + kRodPixels * std::sin(x[5]);
  outline.s2y = outline.s1y - kRodPixels * std::cos(x[5]);
  StrokeOutline(pc, outline, kBrown);
  outline.drawn = true;
}

void EraseOutline(pc::Pc& pc, Outline& outline) {
  if (!outline.drawn) return;
  StrokeOutline(pc, outline, kRed);
  outline.drawn = false;
}

void ShowGauges(pc::Pc& pc, Scene& scene, float previousX3, float previousX5, const core::State& x) {
  // The gauges go to the side away from the cart.
  const bool cartRight = x[1] > 0;
  const int column = cartRight ? 1 : 32;
  // The sign is turned: a rod leaning right by 0.1 rad reads -5.7.
  const auto degrees = [](float angle) { return (-angle) * 180.0f / core::kPi; };
  // Each gauge's letter, then a blank and the angle in degrees with its sign.
  const std::string before = std::string(Text(Msg::RunGaugeBefore)) + "_ +###.#";
  const std::string now = std::string(Text(Msg::RunGaugeNow)) + "_ +###.#";
  pc.Locate(8, column);
  pc.PrintUsing(before, degrees(previousX5));
  pc.Locate(9, column);
  pc.PrintUsing(now, degrees(x[5]));
  pc.Locate(14, column);
  pc.PrintUsing(before, degrees(previousX3));
  pc.Locate(15, column);
  pc.PrintUsing(now, degrees(x[3]));
  // Must match the column chosen above, as the next redraw clears there: column 32 starts at (32 -
  // 1) * 8 = 248.
  scene.gaugeColumnX = cartRight ? 0.0f : 248.0f;
}

}  // namespace game
