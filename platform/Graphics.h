// Drawing on the graphics screen: lines, boxes, circles, flood fill, and capturing and putting
// sprite images. Pixels x 0-319 right, y 0-199 down; what falls off the screen is clipped.
#pragma once

#include <cstddef>

#include "platform/Screen.h"
#include "platform/SpriteImage.h"

namespace pc {

// Coordinates and radii are 16-bit integers (-32768 to 32767); colours are pixel values 0 to 3.
// A value outside these ranges is a PlatformError.
inline constexpr int kLowestCoordinate = -32768;
inline constexpr int kHighestCoordinate = 32767;

// Bresenham's line from (x1, y1) to (x2, y2), both ends included.
void DrawLine(Screen& screen, int x1, int y1, int x2, int y2, int colour);
// The outline of the box with corners (x1, y1) and (x2, y2).
void DrawBox(Screen& screen, int x1, int y1, int x2, int y2, int colour);
void DrawFilledBox(Screen& screen, int x1, int y1, int x2, int y2, int colour);

// The 320 x 200 screen shows pixels 5 wide and 6 high, so a circle is an ellipse of radius
// `radius` across and radius x 5/6 (rounded) down, which looks round on the display.
int CircleHeightRadius(int radius);
void DrawCircle(Screen& screen, int x, int y, int radius, int colour);

// Fills the area around (x, y) that is bounded by borderColour (four-connected: a diagonal
// step in a border does not leak) with fillColour. Every pixel is visited at most once and the
// work list lives on the heap, so any shape, the whole screen included, is safe. A start off
// the screen or on the border colour fills nothing.
void PaintArea(Screen& screen, int x, int y, int fillColour, int borderColour);

// Elements of a SpriteImage that holds a width x height capture, the two size elements included.
std::size_t SpriteImageElements(int widthPixels, int heightPixels);
// Captures the rectangle with corners (x1, y1) and (x2, y2), which must lie on the screen, into
// image, which must already have room for it; elements after the capture are left as they are.
void CaptureImage(const Screen& screen, int x1, int y1, int x2, int y2, SpriteImage& image);
// Puts image with its top-left corner at (x, y); the whole image must lie on the screen and
// be as long as its size elements say.
void PutImage(Screen& screen, int x, int y, const SpriteImage& image, PutAction action);

}  // namespace pc
