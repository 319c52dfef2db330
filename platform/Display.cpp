// The display's blink and its frames: a rendering only for a new screen or a new visible phase,
// and the rectangle that changed.
#include "platform/Display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc {
namespace {

// Turns a screen and a time into at most one frame. HasChanged and NextFrame compare the screen
// with the captured state_ and the blink phase with shownPhase_; NextFrame then renders only a
// phase that renderings_ does not hold yet, and ChangedRect narrows the update to the pixels that
// differ from shown_. A different screen drops the renderings, since they belong to the captured
// one.
constexpr std::uint8_t kBlinkBit = 0x80;

// Whether ms falls in the second, hidden half of a blink of this half period.
bool HiddenHalf(double ms, double halfPeriodMs) {
  // Counts the half periods since 0: even ones are visible, odd ones hidden. With the cursor's
  // half period of about 133.5 ms, 200 ms gives 1 (hidden) and 300 ms gives 2 (visible).
  return static_cast<long long>(std::floor(ms / halfPeriodMs)) % 2 != 0;
}

// A time exactly on a flip gives the following flip: 0 gives one whole half period.
double NextFlipMs(double ms, double halfPeriodMs) { return (std::floor(ms / halfPeriodMs) + 1) * halfPeriodMs; }

// The bits of a phase index.
constexpr int kCharactersHidden = 1;
// The two bits combine into an index of renderings_, 0 to 3; 0 has everything visible.
constexpr int kCursorHidden = 2;

}  // namespace

BlinkPhase BlinkAt(double ms) {
  BlinkPhase phase;
  phase.cursorVisible = !HiddenHalf(ms, kCursorHalfPeriodMs);
  phase.charactersVisible = !HiddenHalf(ms, kCharacterHalfPeriodMs);
  return phase;
}

double NextBlinkChangeMs(double ms) { return NextFlipMs(ms, kCursorHalfPeriodMs); }

bool CursorShows(const Screen& screen) {
  return screen.mode() == ScreenMode::Text && !screen.cursorHidden() && screen.cursorColumn() <= screen.columns();
}

bool HasBlinkingCharacters(const Screen& screen) {
  if (screen.mode() != ScreenMode::Text) return false;
  // Starting at 1 visits the attributes alone: a character code of 128 or more has the same bit
  // set without blinking.
  const auto memory = screen.memory();
  // Text cells are a character and its attribute.
  for (int i = 1; i < screen.usedBytes(); i += 2) {
    if (memory[i] & kBlinkBit) return true;
  }
  return false;
}

bool SomethingBlinks(const Screen& screen) { return CursorShows(screen) || HasBlinkingCharacters(screen); }

double NextBlinkChangeMs(const Screen& screen, double ms) {
  // The cursor goes first because its flips include those of the characters: when both show, its
  // shorter period misses neither.
  if (CursorShows(screen)) return NextFlipMs(ms, kCursorHalfPeriodMs);
  if (HasBlinkingCharacters(screen)) return NextFlipMs(ms, kCharacterHalfPeriodMs);
  return kNeverMs;
}

PixelRect ChangedRect(const Image& before, const Image& after) {
  if (before.width != after.width || before.height != after.height) return {0, 0, after.width, after.height};
  const std::size_t rowBytes = static_cast<std::size_t>(after.width) * 3;
  // The edges start inside out, so the first differing row sets them all; bottom still at -1 means
  // that no row differed.
  int left = after.width, top = after.height, right = -1, bottom = -1;  // inclusive
  for (int y = 0; y < after.height; ++y) {
    const std::uint8_t* now = after.rgb.data() + y * rowBytes;
    const std::uint8_t* then = before.rgb.data() + y * rowBytes;
    if (std::memcmp(now, then, rowBytes) == 0) continue;
    // The two scans below need no bound: the row is known to differ, so each stops at a differing
    // pixel.
    int first = 0, last = after.width - 1;
    while (std::memcmp(now + first * 3, then + first * 3, 3) == 0) ++first;
    while (std::memcmp(now + last * 3, then + last * 3, 3) == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom < 0) return {};
  // The edges are inclusive, hence the + 1: left 8 and right 15 make a width of 8.
  return {left, top, right - left + 1, bottom - top + 1};
}

bool Display::Same(const State& state, const Screen& screen) {
  if (state.mode != screen.mode() || state.columns != screen.columns() ||
      state.graphicsBackground != screen.graphicsBackground() || state.palette != screen.palette() ||
      state.border != screen.border() || state.cursorRow != screen.cursorRow() ||
      state.cursorColumn != screen.cursorColumn() || state.cursorHidden != screen.cursorHidden()) {
    return false;
  }
  // The same mode and columns show the same number of bytes.
  return std::memcmp(state.memory.data(), screen.memory().data(), static_cast<std::size_t>(screen.usedBytes())) == 0;
}

void Display::Capture(const Screen& screen, State& state) {
  // Bytes past usedBytes keep what they held; Same does not compare them.
  std::memcpy(state.memory.data(), screen.memory().data(), static_cast<std::size_t>(screen.usedBytes()));
  state.mode = screen.mode();
  state.columns = screen.columns();
  state.graphicsBackground = screen.graphicsBackground();
  state.palette = screen.palette();
  state.border = screen.border();
  state.cursorRow = screen.cursorRow();
  state.cursorColumn = screen.cursorColumn();
  state.cursorHidden = screen.cursorHidden();
}

int Display::PhaseIndex(double ms) const {
  const BlinkPhase phase = BlinkAt(ms);
  int index = 0;
  // A blink that does not show leaves its bit at 0, so its flips ask for no frame. With only the
  // cursor showing, the index alternates between 0 and 2.
  if (charactersBlink_ && !phase.charactersVisible) index |= kCharactersHidden;
  if (cursorShows_ && !phase.cursorVisible) index |= kCursorHidden;
  return index;
}

bool Display::HasChanged(const Screen& screen, double ms) const {
  // A frame shown was captured first.
  if (!valid_ || !Same(state_, screen)) return true;
  // PhaseIndex relies on cursorShows_ and charactersBlink_, which describe state_; that is why the
  // screen must be found the same first.
  return PhaseIndex(ms) != shownPhase_;
}

std::optional<FrameUpdate> Display::NextFrame(const Screen& screen, double ms) {
  // captured_ is separate from valid_: after Invalidate the renderings of an unchanged screen
  // still serve, and the whole redraw can reuse them.
  const bool same = captured_ && Same(state_, screen);
  if (valid_ && same && PhaseIndex(ms) == shownPhase_) return std::nullopt;
  if (!same) {
    Capture(screen, state_);
    captured_ = true;
    // These two must be set before PhaseIndex is called below, or the phase would be that of the
    // previous screen's blinks.
    cursorShows_ = CursorShows(screen);
    charactersBlink_ = HasBlinkingCharacters(screen);
    for (std::optional<Image>& rendering : renderings_) rendering.reset();
  }
  const int phase = PhaseIndex(ms);
  std::optional<Image>& rendering = renderings_[static_cast<std::size_t>(phase)];
  if (!rendering) {
    ++renderCount_;
    // The phase is rebuilt from the index, not taken from ms, so a rendering depends on its slot
    // alone and can be reused at a later flip.
    rendering = RenderScreen(screen, BlinkPhase{(phase & kCharactersHidden) == 0, (phase & kCursorHidden) == 0});
  }
  const Image& picture = *rendering;

  FrameUpdate update;
  update.border = BorderColour(screen);
  // Read before valid_ is set and shown_ replaced below: it compares with what the frontend last
  // got.
  update.whole =
      !valid_ || picture.width != shown_.width || picture.height != shown_.height || !(update.border == shownBorder_);
  update.changed = update.whole ? PixelRect{0, 0, picture.width, picture.height} : ChangedRect(shown_, picture);
  // Recorded even when no pixel turns out to differ, so the next call with the same screen and
  // phase returns at once.
  shownPhase_ = phase;
  valid_ = true;
  // Another screen may give the same picture (a hidden cursor moved): nothing to show.
  if (update.changed.empty()) return std::nullopt;
  // A copy, because the rendering stays in its slot for the next time this phase comes round.
  shown_ = picture;
  shownBorder_ = update.border;
  return update;
}

}  // namespace pc
