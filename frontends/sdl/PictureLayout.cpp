// The picture's place in the window and the source pixels of each window pixel.
#include "frontends/sdl/PictureLayout.h"

#include <algorithm>
#include <bit>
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
  runEnds_.resize(taps_.size());
  for (int x = areaLength - 1; x >= 0; --x) {
    const auto at = static_cast<std::size_t>(x);
    const bool runGoesOn = x + 1 < areaLength && taps_[at + 1] == taps_[at];
    runEnds_[at] = runGoesOn ? runEnds_[at + 1] : x + 1;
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

void LineScaler::Scale(const Image& source, const AxisScale& columns, const Tap& row, int x0, int x1,
                       std::uint32_t* out) {
  assert(columns.sourceLength() == source.width && x0 >= 0 && x1 <= columns.areaLength());
  if (x1 <= x0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(source.width) * 3;
  const std::uint8_t* upper = source.rgb.data() + static_cast<std::size_t>(row.first) * rowBytes;
  const std::uint8_t* lower = source.rgb.data() + static_cast<std::size_t>(row.second) * rowBytes;
  const int down = row.secondShare, up = kShareOne - down;
  // Each source pixel of the span once: blended down, and packed as it is shown alone.
  const int first = columns[x0].first, last = columns[x1 - 1].second;
  const std::size_t count = static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
  blended_.resize(count * 3);
  alone_.resize(count);
  const std::uint8_t* above = upper + static_cast<std::size_t>(first) * 3;
  const std::uint8_t* below = lower + static_cast<std::size_t>(first) * 3;
  int* mixed = blended_.data();
  if (down == 0) {
    for (std::size_t i = 0; i < count; ++i, above += 3, mixed += 3) {
      mixed[0] = above[0] * kShareOne, mixed[1] = above[1] * kShareOne, mixed[2] = above[2] * kShareOne;
      alone_[i] = packing_.Pack(above[0], above[1], above[2]);
    }
  } else {
    // Shares are powers of two apart: the divisions are shifts of values that are never negative.
    constexpr int kShift = std::countr_zero(static_cast<unsigned>(kShareOne));
    for (std::size_t i = 0; i < count; ++i, above += 3, below += 3, mixed += 3) {
      for (int c = 0; c < 3; ++c) mixed[c] = above[c] * up + below[c] * down;
      alone_[i] = packing_.Pack((mixed[0] + kShareOne / 2) >> kShift, (mixed[1] + kShareOne / 2) >> kShift,
                                (mixed[2] + kShareOne / 2) >> kShift);
    }
  }
  for (int x = x0; x < x1;) {
    const Tap& tap = columns[x];
    if (tap.secondShare == 0) {
      // The run of window pixels that show this source pixel alone.
      const int end = std::min(x1, columns.RunEnd(x));
      out = std::fill_n(out, end - x, alone_[static_cast<std::size_t>(tap.first - first)]);
      x = end;
      continue;
    }
    const int* left = &blended_[static_cast<std::size_t>(tap.first - first) * 3];
    const int* right = left + 3;
    const int across = tap.secondShare, back = kShareOne - across;
    // In 1/(kShareOne * kShareOne), rounded once at the end.
    constexpr int kHalf = kShareOne * kShareOne / 2;
    constexpr int kShift = 2 * std::countr_zero(static_cast<unsigned>(kShareOne));
    *out++ = packing_.Pack((left[0] * back + right[0] * across + kHalf) >> kShift,
                           (left[1] * back + right[1] * across + kHalf) >> kShift,
                           (left[2] * back + right[2] * across + kHalf) >> kShift);
    ++x;
  }
}

Image ScalePicture(const Image& source, const AxisScale& columns, const AxisScale& rows) {
  Image picture;
  picture.width = columns.areaLength();
  picture.height = rows.areaLength();
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  LineScaler scaler;
  std::vector<std::uint32_t> line(static_cast<std::size_t>(picture.width));
  for (int y = 0; y < picture.height; ++y) {
    scaler.Scale(source, columns, rows[y], 0, picture.width, line.data());
    std::uint8_t* rgb = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
    for (const std::uint32_t pixel : line) {
      *rgb++ = static_cast<std::uint8_t>(pixel >> 16);
      *rgb++ = static_cast<std::uint8_t>(pixel >> 8);
      *rgb++ = static_cast<std::uint8_t>(pixel);
    }
  }
  return picture;
}

}  // namespace pc::sdl
