// The run's picture on the graphics screen: floor and track, cart, rods and spheres, the force
// and time frames, the track labels and the four angle gauges.
#pragma once

#include "core/Model.h"
#include "platform/Pc.h"
#include "platform/SpriteImage.h"

namespace game {

// The drawing state of one run; DrawScene sets it up afresh.
struct Scene {
  pc::SpriteImage cartImage;  // the cart, 17 x 20 pixels, captured at every run start
  float pixelsPerMetre = 0;   // scale of the cart position: 80 Demo, 200 Game, 266.6667 Lesson
  // The last drawing, kept so that the next one can erase it (pixels, reals until drawn).
  float cartX = 0;         // x of the hinge on the cart
  float dx1 = 0, dy1 = 0;  // -50 sin, 50 cos of rod 1's angle
  float dx2 = 0, dy2 = 0;  // the same for rod 2
  float gaugeColumnX = 0;  // left x of the gauge block printed last: 0 or 248
};

// The outline of a second pendulum drawn over the run's, such as an observer's estimate of
// its state: rods and a square around each sphere, no cart. Kept so that it can be erased.
struct Outline {
  bool drawn = false;
  float cartX = 0, s1x = 0, s1y = 0, s2x = 0, s2y = 0;  // pixels: the hinge's x, the spheres' centres
};

// A pixel coordinate from a real one: the nearest whole number, halves away from zero.
int Nearest(float v);

// Selects the graphics screen and draws the fixed scene for the run mode: the cart captured
// into cartImage, the floor and track, the labels and frames; chooses the scale.
void DrawScene(pc::Pc& pc, core::RunMode mode, Scene& scene);
// Cart, rods and spheres at state x, on a scene where none is drawn yet.
void DrawPendulum(pc::Pc& pc, Scene& scene, const core::State& x);
// Erases the picture of the previous check (cart at previousX1, the kept rods and spheres and
// the gauge block) and draws the one for x.
void RedrawScene(pc::Pc& pc, Scene& scene, float previousX1, const core::State& x);
// Draws the outline of the pendulum at state x on the scene's scale, in brown; erases the one
// drawn before, painting it in the background's red (do so before the run's pendulum is drawn
// again, so that the erasure never cuts through it).
void DrawOutline(pc::Pc& pc, const Scene& scene, Outline& outline, const core::State& x);
void EraseOutline(pc::Pc& pc, Outline& outline);
// The four angle gauges in degrees, previous and current, on the side away from the cart.
void ShowGauges(pc::Pc& pc, Scene& scene, float previousX3, float previousX5, const core::State& x);

}  // namespace game
