// The pictures a browser frontend shows: rendered once for each state of the screen and blink
// phase, and handed on as the rectangle that changed since the last one shown.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Renderer.h"
#include "platform/Screen.h"

namespace pc::web {

// A rectangle of pixels; empty when width or height is 0.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle that holds every pixel that differs; the whole picture when the sizes differ.
PixelRect ChangedRect(const Image& before, const Image& after);

// Whether the picture depends on the blink phase: a cursor shown, or a blinking character.
bool SomethingBlinks(const Screen& screen);

// Renders the screen only when what the picture depends on has changed: a program that waits
// costs no rendering, and a blinking cursor costs two renderings, not one at every blink.
class FrameSource {
 public:
  // The picture of the screen in the blink phase given (0: visible, 1: hidden).
  const Image& Picture(const Screen& screen, int phase);

 private:
  // Everything of the screen that its picture depends on.
  struct State {
    std::vector<std::uint8_t> memory;
    ScreenMode mode = ScreenMode::Text;
    int columns = 0, graphicsBackground = 0, palette = 0, border = 0;
    int cursorRow = 0, cursorColumn = 0;
    bool cursorHidden = false;
    bool operator==(const State&) const = default;
  };
  static void Capture(const Screen& screen, State& state);

  State state_;
  State scratch_;
  std::array<Image, 2> pictures_;
  std::array<bool, 2> rendered_{};
};

}  // namespace pc::web
