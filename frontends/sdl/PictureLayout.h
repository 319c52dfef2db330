// Where the PC's picture goes in a window of any size, and what blinks when.
#pragma once

#include "platform/Renderer.h"

namespace pc::sdl {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The picture of pictureRows rows fills a 4:3 area as large as fits in the window, centred,
// the rest being the border. Its height is a whole multiple of the rows where the window is
// at least that tall, so every row is equally high; the width is then the 4:3 width, which
// is a whole multiple of the columns as well where the proportions allow (320 columns on
// 1200 lines). Pixels are repeated, never blended.
PixelRect FitPicture(int windowWidth, int windowHeight, int pictureRows);

// The source pixel shown at a window pixel inside the picture's area, for one axis: the one
// whose span holds the window pixel's centre.
int SourcePixel(int windowPixel, int areaStart, int areaLength, int sourceLength);

// The colour display's blink: the cursor flips every 8 frames of its 59.92 Hz refresh, the
// blinking characters every 16, that is about 3.7 and 1.9 times a second.
inline constexpr double kCursorHalfPeriodMs = 8 * 1000.0 / 59.92;
inline constexpr double kCharacterHalfPeriodMs = 16 * 1000.0 / 59.92;
BlinkPhase BlinkAt(double ms);
// When the blink next changes after ms.
double NextBlinkChangeMs(double ms);

}  // namespace pc::sdl
