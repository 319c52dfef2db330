// The frames a browser frontend sends to the page's canvas, and how long the program may sleep
// before the next one. Plain C++, so that the schedule is tested outside a browser.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Display.h"
#include "platform/Screen.h"

namespace pc::web {

// What the canvas is sent: the size of the whole picture, where the changed rectangle goes and
// the colour around the picture; the rectangle's pixels are CanvasFrames::rgba().
struct CanvasUpdate {
  int width = 0, height = 0;
  PixelRect changed;
  Rgb border;
};

// A wait wakes at least this often, to show the picture once more.
inline constexpr double kLongestSleepMs = 1000;

class CanvasFrames {
 public:
  // The frame at ms when it shows something new; rgba() then holds the changed rectangle.
  std::optional<CanvasUpdate> Next(const Screen& screen, double ms);
  // The changed rectangle of the last update, 4 bytes a pixel (opaque), rows from the top.
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

  // How long a wait at ms may sleep before the picture changes by itself: until just past the
  // next flip of a blink that shows, so that one wake finds the new phase; at most kLongestSleepMs.
  static double SleepMs(const Screen& screen, double ms);

 private:
  Display display_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace pc::web
