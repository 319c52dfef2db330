// Where the PC's picture goes in a window of any size, and which source pixels each window
// pixel shows.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Display.h"
#include "platform/Renderer.h"

namespace pc::sdl {

// How the picture is scaled into the window.
enum class Scaling {
  // The picture fills the largest 4:3 area of the window. Each window pixel shows the source
  // pixels it covers, in proportion: a window pixel inside one source pixel shows its colour
  // exactly, and only a window pixel that an edge between two source pixels crosses blends the
  // two. This is what scaling by nearest neighbour to a whole multiple of the picture and then
  // smoothly to the area gives, with every source pixel equally wide to within one window pixel.
  Smooth,
  // Every source pixel a whole number of window pixels across and down: the largest whole
  // multiples of the picture's width and height that fit in the 4:3 area, centred in it, each
  // side short of the area's by less than one multiple. A window smaller than the picture falls
  // back to Smooth.
  Whole,
};

// The largest area of the window with the 4:3 shape of the old display, centred.
PixelRect FourThirdsArea(int windowWidth, int windowHeight);

// Where a picture of sourceWidth x sourceHeight goes in the window.
PixelRect FitPicture(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight, Scaling scaling);

// A share of a window pixel, in 1/kShareOne (a power of two).
inline constexpr int kShareOne = 256;

// What one window pixel along an axis shows: source pixel `first`, blended with `second` (the
// next one) by secondShare / kShareOne. A window pixel that shows one source pixel alone has
// second == first and secondShare 0.
struct Tap {
  int first = 0;
  int second = 0;
  int secondShare = 0;
  bool operator==(const Tap&) const = default;
};

// The taps of one axis: areaLength window pixels showing sourceLength source pixels. Where the
// area is at least as long as the source, each window pixel takes the source pixels it covers
// in proportion to how much of it they cover; where it is shorter (a window smaller than the
// picture), each blends the two source pixels nearest its centre.
class AxisScale {
 public:
  AxisScale() = default;
  AxisScale(int areaLength, int sourceLength);

  int areaLength() const { return static_cast<int>(taps_.size()); }
  int sourceLength() const { return sourceLength_; }
  // Counted from the area's start.
  const Tap& operator[](int windowPixel) const { return taps_[static_cast<std::size_t>(windowPixel)]; }
  // The window pixels of one source pixel, in order along the axis: a run of them that show it
  // alone (possibly none), then, when blendShare is not 0, the one after the run, which blends
  // it with the next source pixel by that share.
  struct Segment {
    int runStart = 0, runLength = 0;
    int blendShare = 0;
  };
  const Segment& segment(int sourcePixel) const { return segments_[static_cast<std::size_t>(sourcePixel)]; }
  // The window pixels [start, end), from the area's start, that show any of the source pixels
  // first to last, blended or not: a change to those source pixels redraws them all.
  std::pair<int, int> WindowSpan(int first, int last) const;

 private:
  int sourceLength_ = 0;
  std::vector<Tap> taps_;
  std::vector<Segment> segments_;  // by source pixel
};

// The window pixels to draw again when a rectangle of the source picture changed: every one
// that shows a changed source pixel, including the blended ones at the rectangle's edges.
PixelRect WindowRect(const PixelRect& source, const PixelRect& area, const AxisScale& columns, const AxisScale& rows);

// How red, green and blue make one pixel of the window: each shifted right by its loss and
// left by its shift, with the alpha bits set, as SDL lays out a format without a palette. The
// default is 0xRRGGBB.
struct PixelPacking {
  int redShift = 16, greenShift = 8, blueShift = 0;
  int redLoss = 0, greenLoss = 0, blueLoss = 0;
  std::uint32_t alphaMask = 0;
  bool operator==(const PixelPacking&) const = default;
  std::uint32_t Pack(int red, int green, int blue) const {
    return static_cast<std::uint32_t>(red >> redLoss) << redShift |
           static_cast<std::uint32_t>(green >> greenLoss) << greenShift |
           static_cast<std::uint32_t>(blue >> blueLoss) << blueShift | alphaMask;
  }
};

// Scales rows of the picture into lines of window pixels.
class LineScaler {
 public:
  explicit LineScaler(PixelPacking packing = {}) : packing_(packing) {}
  // Window pixels [x0, x1) of one row of the area (row: the taps of that row) into out. A blend
  // is rounded to the nearest value; a pixel of one source pixel alone is its colour exactly.
  void Scale(const Image& source, const AxisScale& columns, const Tap& row, int x0, int x1, std::uint32_t* out);

 private:
  PixelPacking packing_;
};

// The whole area's picture (columns.areaLength() x rows.areaLength()) in RGB, as the window
// shows it.
Image ScalePicture(const Image& source, const AxisScale& columns, const AxisScale& rows);

}  // namespace pc::sdl
