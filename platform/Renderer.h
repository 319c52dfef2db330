// Turns screen memory into the picture a colour display shows, for every frontend.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Screen.h"

namespace pc {

// An RGB picture, 3 bytes a pixel, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The 16 colours of the text palette.
Rgb PaletteColour(int colour);

// What blinks shows: blinking characters and the cursor in their visible phase or not.
struct BlinkPhase {
  bool charactersVisible = true;
  bool cursorVisible = true;
};

// The picture at the screen's native resolution: 320 x 200 for 40 columns and graphics,
// 640 x 200 for 80 columns.
Image RenderScreen(const Screen& screen, BlinkPhase phase = {});

// The same picture as the colours' numbers in the text palette (0-15, see PaletteColour), a
// byte a pixel: what a picture file of a palette is made from.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colours;
};
IndexedImage RenderScreenColours(const Screen& screen, BlinkPhase phase = {});

// The colour around the picture: the border colour on the text screen, black on the graphics screen.
Rgb BorderColour(const Screen& screen);

}  // namespace pc
