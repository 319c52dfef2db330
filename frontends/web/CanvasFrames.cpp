// The canvas's frames: the display's changed rectangle as the canvas takes it.
#include "frontends/web/CanvasFrames.h"

#include <algorithm>

namespace pc::web {
namespace {

// A wake this long after a flip finds it whatever the rounding of the browser's timers.
constexpr double kPastTheFlipMs = 1;

}  // namespace

std::optional<CanvasUpdate> CanvasFrames::Next(const Screen& screen, double ms) {
  const std::optional<FrameUpdate> update = display_.NextFrame(screen, ms);
  if (!update) return std::nullopt;
  const Image& picture = display_.picture();
  const PixelRect& changed = update->changed;
  rgba_.resize(static_cast<std::size_t>(changed.width) * changed.height * 4);
  std::uint8_t* out = rgba_.data();
  for (int y = changed.y; y < changed.y + changed.height; ++y) {
    const std::uint8_t* in = &picture.rgb[3 * (static_cast<std::size_t>(y) * picture.width + changed.x)];
    for (int x = 0; x < changed.width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  return CanvasUpdate{picture.width, picture.height, changed, update->border};
}

double CanvasFrames::SleepMs(const Screen& screen, double ms) {
  return std::clamp(NextBlinkChangeMs(screen, ms) - ms + kPastTheFlipMs, 0.0, kLongestSleepMs);
}

}  // namespace pc::web
