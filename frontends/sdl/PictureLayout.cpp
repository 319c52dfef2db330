// The picture's place in the window and the source pixels of each window pixel.
#include "frontends/sdl/PictureLayout.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace pc::sdl {
namespace {

PixelRect Centred(int windowWidth, int windowHeight, int width, int height) {
  return PixelRect{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// The taps of a window pixel that covers source pixels, in units of 1/areaLength of a source
// pixel, from x * sourceLength up to (x + 1) * sourceLength: one source pixel, or two with the
// second's share of the cover. The area is at least as long as the source.
Tap CoverTap(long long x, long long areaLength, long long sourceLength) {
  const long long start = x * sourceLength, end = (x + 1) * sourceLength;
  const int first = static_cast<int>(start / areaLength);
  const int last = static_cast<int>((end - 1) / areaLength);
  if (first == last) return Tap{first, first, 0};
  const long long edge = last * areaLength;
  // Rounded to the nearest share; a share that rounds to nothing or to all is one pixel alone.
  const int share = static_cast<int>(((end - edge) * kShareOne * 2 + sourceLength) / (2 * sourceLength));
  if (share <= 0) return Tap{first, first, 0};
  if (share >= kShareOne) return Tap{last, last, 0};
  return Tap{first, last, share};
}

// The taps of a window pixel of an area shorter than the source: the two source pixels on
// either side of its centre, by their distance from it.
Tap NearestTwoTap(long long x, long long areaLength, long long sourceLength) {
  // The centre in source pixels, minus a half: ((2x + 1) * sourceLength - areaLength) / (2 * areaLength).
  const long long numerator = (2 * x + 1) * sourceLength - areaLength, denominator = 2 * areaLength;
  if (numerator <= 0) return Tap{0, 0, 0};
  const int first = static_cast<int>(numerator / denominator);
  if (first >= sourceLength - 1) return Tap{static_cast<int>(sourceLength - 1), static_cast<int>(sourceLength - 1), 0};
  const int share =
      static_cast<int>(((numerator - first * denominator) * kShareOne * 2 + denominator) / (2 * denominator));
  if (share <= 0) return Tap{first, first, 0};
  if (share >= kShareOne) return Tap{first + 1, first + 1, 0};
  return Tap{first, first + 1, share};
}

}  // namespace

PixelRect FourThirdsArea(int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  const int height = std::clamp(static_cast<int>(std::lround(windowWidth * 3.0 / 4.0)), 1, windowHeight);
  const int width = std::clamp(static_cast<int>(std::lround(height * 4.0 / 3.0)), 1, windowWidth);
  return Centred(windowWidth, windowHeight, width, height);
}

PixelRect FitPicture(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight, Scaling scaling) {
  const PixelRect area = FourThirdsArea(windowWidth, windowHeight);
  if (scaling == Scaling::Smooth || area.empty() || sourceWidth <= 0 || sourceHeight <= 0) return area;
  const int across = area.width / sourceWidth, down = area.height / sourceHeight;
  if (across == 0 || down == 0) return area;
  return Centred(windowWidth, windowHeight, across * sourceWidth, down * sourceHeight);
}

AxisScale::AxisScale(int areaLength, int sourceLength) : sourceLength_(sourceLength) {
  if (areaLength <= 0 || sourceLength <= 0) return;
  taps_.resize(static_cast<std::size_t>(areaLength));
  for (int x = 0; x < areaLength; ++x) {
    taps_[static_cast<std::size_t>(x)] =
        areaLength >= sourceLength ? CoverTap(x, areaLength, sourceLength) : NearestTwoTap(x, areaLength, sourceLength);
  }
}

std::pair<int, int> AxisScale::WindowSpan(int first, int last) const {
  // Both taps grow along the axis: the span runs from the first window pixel whose second tap
  // reaches `first` to the last whose first tap is still within `last`.
  const auto start = std::partition_point(taps_.begin(), taps_.end(), [&](const Tap& t) { return t.second < first; });
  const auto end = std::partition_point(start, taps_.end(), [&](const Tap& t) { return t.first <= last; });
  return {static_cast<int>(start - taps_.begin()), static_cast<int>(end - taps_.begin())};
}

PixelRect WindowRect(const PixelRect& source, const PixelRect& area, const AxisScale& columns, const AxisScale& rows) {
  if (source.empty() || area.empty() || columns.areaLength() != area.width || rows.areaLength() != area.height) {
    return {};
  }
  const auto [x0, x1] = columns.WindowSpan(source.x, source.x + source.width - 1);
  const auto [y0, y1] = rows.WindowSpan(source.y, source.y + source.height - 1);
  if (x1 <= x0 || y1 <= y0) return {};
  return PixelRect{area.x + x0, area.y + y0, x1 - x0, y1 - y0};
}

void ScaleLine(const Image& source, const AxisScale& columns, const Tap& row, int x0, int x1, std::uint8_t* out) {
  assert(columns.sourceLength() == source.width && x0 >= 0 && x1 <= columns.areaLength());
  const std::size_t rowBytes = static_cast<std::size_t>(source.width) * 3;
  const std::uint8_t* upper = source.rgb.data() + static_cast<std::size_t>(row.first) * rowBytes;
  const std::uint8_t* lower = source.rgb.data() + static_cast<std::size_t>(row.second) * rowBytes;
  const int down = row.secondShare, up = kShareOne - down;
  for (int x = x0; x < x1; ++x, out += 3) {
    const Tap& tap = columns[x];
    const std::uint8_t* left = upper + tap.first * 3;
    if (tap.secondShare == 0 && down == 0) {
      out[0] = left[0], out[1] = left[1], out[2] = left[2];
      continue;
    }
    const std::uint8_t* right = upper + tap.second * 3;
    const std::uint8_t* lowerLeft = lower + tap.first * 3;
    const std::uint8_t* lowerRight = lower + tap.second * 3;
    const int across = tap.secondShare, back = kShareOne - across;
    for (int c = 0; c < 3; ++c) {
      // In 1/(kShareOne * kShareOne), rounded once at the end.
      const int value = (left[c] * up + lowerLeft[c] * down) * back + (right[c] * up + lowerRight[c] * down) * across;
      out[c] = static_cast<std::uint8_t>((value + kShareOne * kShareOne / 2) / (kShareOne * kShareOne));
    }
  }
}

Image ScalePicture(const Image& source, const AxisScale& columns, const AxisScale& rows) {
  Image picture;
  picture.width = columns.areaLength();
  picture.height = rows.areaLength();
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    ScaleLine(source, columns, rows[y], 0, picture.width,
              picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3);
  }
  return picture;
}

}  // namespace pc::sdl
