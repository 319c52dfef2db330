// The colour display as every frontend shows it: what blinks and when, and what changed since
// the last frame. It is given the time and keeps no clock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/Renderer.h"
#include "platform/Screen.h"

namespace pc {

// The display's blink: the cursor flips every 8 frames of its 59.92 Hz refresh, the blinking
// characters every 16, that is about 3.7 and 1.9 times a second.
inline constexpr double kCursorHalfPeriodMs = 8 * 1000.0 / 59.92;
inline constexpr double kCharacterHalfPeriodMs = 16 * 1000.0 / 59.92;
// What NextBlinkChangeMs returns for a screen on which nothing blinks.
inline constexpr double kNeverMs = std::numeric_limits<double>::infinity();

// The phase of both blinks ms after the machine started; both are visible at 0.
BlinkPhase BlinkAt(double ms);
// When either blink next changes after ms (every flip of the characters is also one of the cursor).
double NextBlinkChangeMs(double ms);

// The cursor shows: the text screen, a cursor not hidden, and on the grid.
bool CursorShows(const Screen& screen);
// A character of the text screen has the blink bit of its attribute.
bool HasBlinkingCharacters(const Screen& screen);
// The picture depends on the blink phase: a cursor shows, or a character blinks.
bool SomethingBlinks(const Screen& screen);
// When the picture of this screen next changes by itself after ms: the next flip of the blink
// that shows on it; kNeverMs when nothing blinks.
double NextBlinkChangeMs(const Screen& screen, double ms);

// A rectangle of pixels, from the top-left corner; empty when width or height is 0.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle that holds every pixel that differs; the whole picture when the sizes differ.
PixelRect ChangedRect(const Image& before, const Image& after);

// What a new frame changed; its picture is Display::picture().
struct FrameUpdate {
  PixelRect changed;   // the pixels that differ from the previous frame; all of them when whole
  Rgb border;          // the colour around the picture
  bool whole = false;  // draw everything, the border too: the first frame, after Invalidate, a new
                       // size of picture or a new border colour
};

// The frames of one screen for one frontend. A frame is rendered only when the screen or the
// phase of a blink that shows on it has changed, and each rendering of the current screen is
// kept, so that a blinking cursor costs two renderings and not one at every flip.
class Display {
 public:
  // Whether a frame at ms would show something new. Renders nothing.
  bool HasChanged(const Screen& screen, double ms) const;
  // The frame at ms when it shows something new; then picture() is what it shows.
  std::optional<FrameUpdate> NextFrame(const Screen& screen, double ms);
  // The next frame is whole: the window lost what it showed (resized, exposed, a failed draw).
  void Invalidate() { valid_ = false; }
  // The picture of the last frame; empty before the first.
  const Image& picture() const { return shown_; }
  // How many times the screen has been rendered, for tests and measurements.
  std::uint64_t renderCount() const { return renderCount_; }

 private:
  // Everything of the screen that its picture depends on.
  struct State {
    std::array<std::uint8_t, kVideoMemoryBytes> memory{};  // the bytes the mode shows; the rest 0
    ScreenMode mode = ScreenMode::Text;
    int columns = 0, graphicsBackground = 0, palette = 0, border = 0;
    int cursorRow = 0, cursorColumn = 0;
    bool cursorHidden = false;
  };
  static bool Same(const State& state, const Screen& screen);
  static void Capture(const Screen& screen, State& state);
  // Which of the four renderings the phase at ms calls for: only the blinks that show count.
  int PhaseIndex(double ms) const;

  bool valid_ = false;        // a frame has been shown and the frontend still shows it
  bool captured_ = false;     // state_ holds a screen
  State state_;               // the screen the renderings below belong to
  bool cursorShows_ = false;  // on that screen
  bool charactersBlink_ = false;
  std::array<std::optional<Image>, 4> renderings_;  // by phase index
  int shownPhase_ = -1;                             // the phase index of the last frame
  Image shown_;                                     // the last frame's picture
  Rgb shownBorder_;
  std::uint64_t renderCount_ = 0;
};

}  // namespace pc
