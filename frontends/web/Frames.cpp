// Rendering only what changed, and finding the rectangle that did.
#include "frontends/web/Frames.h"

#include <algorithm>

namespace pc::web {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

}  // namespace

PixelRect ChangedRect(const Image& before, const Image& after) {
  // Both images are walked with one row stride below, so pictures of different sizes can't be
  // compared and count as wholly changed.
  if (before.width != after.width || before.height != after.height) return {0, 0, after.width, after.height};
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(after.width);
  // The edges start inside out, so the first differing pixel sets them all; right and bottom are
  // exclusive. Differences at x 8 and 15 in row 3 give left 8, right 16 and a rectangle 8 by 1.
  int left = after.width, top = after.height, right = 0, bottom = 0;
  for (int y = 0; y < after.height; ++y) {
    const std::uint8_t* now = after.rgb.data() + y * rowBytes;
    const std::uint8_t* then = before.rgb.data() + y * rowBytes;
    if (std::equal(now, now + rowBytes, then)) continue;
    top = std::min(top, y);
    bottom = y + 1;
    for (int x = 0; x < after.width; ++x) {
      if (std::equal(now + 3 * x, now + 3 * x + 3, then + 3 * x)) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
    }
  }
  // A differing row makes bottom at least 1, so 0 means the images are equal; the subtraction
  // below would then give negative sizes.
  if (bottom == 0) return {};
  return {left, top, right - left, bottom - top};
}

bool SomethingBlinks(const Screen& screen) {
  if (screen.mode() != ScreenMode::Text) return false;
  // A cursor past the last column doesn't count as blinking.
  if (!screen.cursorHidden() && screen.cursorColumn() <= screen.columns()) return true;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      if (screen.AttributeAt(row, column) & kBlinkBit) return true;
    }
  }
  return false;
}

// Whatever else RenderScreen comes to depend on must be added here and to State, or Picture keeps
// returning an outdated image.
void FrameSource::Capture(const Screen& screen, State& state) {
  const auto memory = screen.memory().first(static_cast<std::size_t>(screen.usedBytes()));
  state.memory.assign(memory.begin(), memory.end());
  state.mode = screen.mode();
  state.columns = screen.columns();
  state.graphicsBackground = screen.graphicsBackground();
  state.palette = screen.palette();
  state.border = screen.border();
  state.cursorRow = screen.cursorRow();
  state.cursorColumn = screen.cursorColumn();
  state.cursorHidden = screen.cursorHidden();
}

const Image& FrameSource::Picture(const Screen& screen, int phase) {
  Capture(screen, scratch_);
  // A changed state outdates both phases' pictures. Swapping lets the two memory buffers be reused
  // by later captures.
  if (!(scratch_ == state_)) {
    std::swap(scratch_, state_);
    rendered_ = {};
  }
  // Without blinking both phases share slot 0, so a phase flip renders nothing.
  if (!SomethingBlinks(screen)) phase = 0;
  if (!rendered_[phase]) {
    pictures_[phase] = RenderScreen(screen, BlinkPhase{phase == 0, phase == 0});
    rendered_[phase] = true;
  }
  // The reference is to a stored picture that a later call may overwrite.
  return pictures_[phase];
}

}  // namespace pc::web
