// Where the PC's picture goes in a window of any size, pixel for pixel.
#pragma once

#include "platform/Display.h"

namespace pc::sdl {

// The picture of pictureRows rows fills a 4:3 area as large as fits in the window, centred,
// the rest being the border. Its height is a whole multiple of the rows where the window is
// at least that tall, so every row is equally high; the width is then the 4:3 width, which
// is a whole multiple of the columns as well where the proportions allow (320 columns on
// 1200 lines). Pixels are repeated, never blended.
PixelRect FitPicture(int windowWidth, int windowHeight, int pictureRows);

// The source pixel shown at a window pixel inside the picture's area, for one axis: the one
// whose span holds the window pixel's centre.
int SourcePixel(int windowPixel, int areaStart, int areaLength, int sourceLength);

// The window pixels to draw again when a rectangle of the source picture (sourceWidth x
// sourceHeight, scaled into area) changed: every window pixel whose source pixel lies in it,
// and at most the next one on each side, never outside the area.
PixelRect WindowRect(const PixelRect& source, const PixelRect& area, int sourceWidth, int sourceHeight);

}  // namespace pc::sdl
