// The picture's place in the window and the window pixels of each source pixel.
#include "frontends/sdl/PictureLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pc::sdl {
namespace {

int FourThirdsWidth(int height) { return static_cast<int>(std::lround(height * 4.0 / 3.0)); }

// The window pixels, along one axis, that overlap the spans of source pixels source0 to
// source1, as [start, end).
std::pair<int, int> WindowSpan(int source0, int source1, int areaStart, int areaLength, int sourceLength) {
  const long long start = areaStart + static_cast<long long>(source0) * areaLength / sourceLength;
  const long long end = areaStart + (static_cast<long long>(source1 + 1) * areaLength + sourceLength - 1) / sourceLength;
  return {static_cast<int>(start), static_cast<int>(std::min<long long>(end, areaStart + areaLength))};
}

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

PixelRect WindowRect(const PixelRect& source, const PixelRect& area, int sourceWidth, int sourceHeight) {
  if (source.empty() || area.empty()) return {};
  const auto [x0, x1] = WindowSpan(source.x, source.x + source.width - 1, area.x, area.width, sourceWidth);
  const auto [y0, y1] = WindowSpan(source.y, source.y + source.height - 1, area.y, area.height, sourceHeight);
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace pc::sdl
