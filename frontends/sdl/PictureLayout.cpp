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
  // The taps grow along the axis, each source pixel's run before its blend: its segment.
  segments_.resize(static_cast<std::size_t>(sourceLength));
  for (int x = areaLength - 1; x >= 0; --x) {
    const Tap& tap = taps_[static_cast<std::size_t>(x)];
    Segment& segment = segments_[static_cast<std::size_t>(tap.first)];
    if (tap.secondShare != 0) {
      segment.blendShare = tap.secondShare;
    } else {
      ++segment.runLength;
    }
    segment.runStart = x;
  }
  // A source pixel that no window pixel shows (a picture shrunk) has an empty segment in place.
  int next = areaLength;
  for (int source = sourceLength - 1; source >= 0; --source) {
    Segment& segment = segments_[static_cast<std::size_t>(source)];
    if (segment.runLength == 0 && segment.blendShare == 0) segment.runStart = next;
    next = segment.runStart;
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

namespace {

// One line, with the pixels packed by pack(red, green, blue).
template <class Pack>
void ScaleSpan(const Image& source, const AxisScale& columns, const Tap& row, int x0, int x1, std::uint32_t* out,
               Pack pack) {
  const std::size_t rowBytes = static_cast<std::size_t>(source.width) * 3;
  const std::uint8_t* upper = source.rgb.data() + static_cast<std::size_t>(row.first) * rowBytes;
  const std::uint8_t* lower = source.rgb.data() + static_cast<std::size_t>(row.second) * rowBytes;
  const int down = row.secondShare, up = kShareOne - down;
  // Shares are powers of two: the divisions are shifts of values that are never negative.
  constexpr int kShift = std::countr_zero(static_cast<unsigned>(kShareOne));
  constexpr int kHalf = kShareOne / 2, kHalfOfBoth = kShareOne * kShareOne / 2;
  // A source pixel of the row blended down with the one below it, in 1/kShareOne.
  struct Mixed {
    int r, g, b;
  };
  auto mix = [&](int sourcePixel) {
    const std::uint8_t* a = upper + static_cast<std::size_t>(sourcePixel) * 3;
    const std::uint8_t* b = lower + static_cast<std::size_t>(sourcePixel) * 3;
    return Mixed{a[0] * up + b[0] * down, a[1] * up + b[1] * down, a[2] * up + b[2] * down};
  };
  const int first = columns[x0].first, last = columns[x1 - 1].second;
  Mixed here = mix(first);
  std::uint32_t* const begin = out - x0;  // window pixel x goes to begin[x]
  for (int sourcePixel = first; sourcePixel <= last; ++sourcePixel) {
    const AxisScale::Segment& segment = columns.segment(sourcePixel);
    const int runEnd = segment.runStart + segment.runLength;
    const int from = std::max(segment.runStart, x0), to = std::min(runEnd, x1);
    if (from < to) {
      std::fill(begin + from, begin + to,
                pack((here.r + kHalf) >> kShift, (here.g + kHalf) >> kShift, (here.b + kHalf) >> kShift));
    }
    if (sourcePixel == last) break;
    const Mixed next = mix(sourcePixel + 1);
    if (segment.blendShare != 0 && runEnd >= x0 && runEnd < x1) {
      // In 1/(kShareOne * kShareOne), rounded once at the end.
      const int across = segment.blendShare, back = kShareOne - across;
      begin[runEnd] = pack((here.r * back + next.r * across + kHalfOfBoth) >> (2 * kShift),
                           (here.g * back + next.g * across + kHalfOfBoth) >> (2 * kShift),
                           (here.b * back + next.b * across + kHalfOfBoth) >> (2 * kShift));
    }
    here = next;
  }
}

}  // namespace

void LineScaler::Scale(const Image& source, const AxisScale& columns, const Tap& row, int x0, int x1,
                       std::uint32_t* out) {
  assert(columns.sourceLength() == source.width && x0 >= 0 && x1 <= columns.areaLength());
  if (x1 <= x0) return;
  // The usual 0xRRGGBB (with alpha or not) with shifts the compiler knows.
  const PixelPacking usual{16, 8, 0, 0, 0, 0, packing_.alphaMask};
  if (packing_ == usual) {
    const std::uint32_t alpha = packing_.alphaMask;
    ScaleSpan(source, columns, row, x0, x1, out, [alpha](int r, int g, int b) {
      return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) |
             alpha;
    });
  } else {
    ScaleSpan(source, columns, row, x0, x1, out, [this](int r, int g, int b) { return packing_.Pack(r, g, b); });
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
