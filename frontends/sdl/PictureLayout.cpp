// The picture's place in the window and the blink timing.
#include "frontends/sdl/PictureLayout.h"

#include <algorithm>
#include <cmath>

namespace pc::sdl {
namespace {

int FourThirdsWidth(int height) { return static_cast<int>(std::lround(height * 4.0 / 3.0)); }

}  // namespace

PixelRect FitPicture(int windowWidth, int windowHeight, int pictureRows) {
  PixelRect area;
  if (windowWidth <= 0 || windowHeight <= 0 || pictureRows <= 0) return area;
  int height = windowHeight / pictureRows * pictureRows;
  while (height > 0 && FourThirdsWidth(height) > windowWidth) height -= pictureRows;
  int width = FourThirdsWidth(height);
  if (height == 0) {
    // Smaller than one window line per row: the largest 4:3 area, rows as they fall.
    height = std::min(windowHeight, static_cast<int>(std::lround(windowWidth * 3.0 / 4.0)));
    height = std::max(height, 1);
    width = std::clamp(FourThirdsWidth(height), 1, windowWidth);
  }
  area.width = width;
  area.height = height;
  area.x = (windowWidth - width) / 2;
  area.y = (windowHeight - height) / 2;
  return area;
}

int SourcePixel(int windowPixel, int areaStart, int areaLength, int sourceLength) {
  const long long offset = windowPixel - areaStart;
  const long long source = (2 * offset + 1) * sourceLength / (2LL * areaLength);
  return static_cast<int>(std::clamp<long long>(source, 0, sourceLength - 1));
}

BlinkPhase BlinkAt(double ms) {
  BlinkPhase phase;
  phase.cursorVisible = static_cast<long long>(std::floor(ms / kCursorHalfPeriodMs)) % 2 == 0;
  phase.charactersVisible = static_cast<long long>(std::floor(ms / kCharacterHalfPeriodMs)) % 2 == 0;
  return phase;
}

double NextBlinkChangeMs(double ms) {
  // Every character flip is also a cursor flip.
  return (std::floor(ms / kCursorHalfPeriodMs) + 1) * kCursorHalfPeriodMs;
}

}  // namespace pc::sdl
