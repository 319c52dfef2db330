// The browser frontend: frames, tones, keys and waits handed to the page's host script.
#include "frontends/web/WebFrontend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/Keyboard.h"
#include "platform/Screen.h"
#include "platform/Speaker.h"
#include "frontends/web/BrowserKeys.h"
#include "frontends/web/Frames.h"

// The page's host script (web/host.js) does the browser's part; these are its entry points.
// clang-format off
EM_JS(void, palindreto_present, (int width, int height, const std::uint8_t* rgba, int left, int top,
                                 int changedWidth, int changedHeight, int r, int g, int b), {
  const bytes = HEAPU8.subarray(rgba, rgba + changedWidth * changedHeight * 4);
  Module.palindreto.present(width, height, bytes, left, top, changedWidth, changedHeight, [r, g, b]);
});
EM_JS(void, palindreto_tone, (double startMs, int freqHz, double durationMs), {
  Module.palindreto.tone(startMs, freqHz, durationMs);
});
EM_ASYNC_JS(void, palindreto_wait_for_key, (double delayMs), {
  await Module.palindreto.waitForKey(delayMs);
});
EM_JS(void, palindreto_error_report, (const char* message), {
  Module.palindreto.errorReport(UTF8ToString(message));
});
EM_JS(void, palindreto_finished, (), {
  Module.palindreto.finished();
});
// clang-format on

namespace pc::web {
namespace {

// Blinking characters and the cursor change phase together, about twice a second.
constexpr double kBlinkHalfPeriodMs = 267;
// A program busy for this long without waiting gives the browser a turn all the same, so that
// the page stays alive and shows what is being drawn.
constexpr double kBusyTurnMs = 33;
// A wait wakes at least this often, to show the picture once more.
constexpr double kLongestWaitMs = 1000;

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* userData) {
  auto* frontend = static_cast<WebFrontend*>(userData);
  return frontend->TypeBrowserKey(event->key, event->code,
                                  KeyModifiers{event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0,
                                               event->metaKey != 0});
}

}  // namespace

WebFrontend::WebFrontend(int startTimeOfDaySeconds)
    : startTimeOfDaySeconds_(startTimeOfDaySeconds), originMs_(emscripten_get_now()) {}

WebFrontend::~WebFrontend() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
}

void WebFrontend::Attach(const Screen& screen, Keyboard& keyboard) {
  screen_ = &screen;
  keyboard_ = &keyboard;
  // Keys reach the buffer while the program sleeps, as a PC's keyboard interrupt puts them there.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnKeyDown);
}

double WebFrontend::NowMs() { return emscripten_get_now() - originMs_; }

bool WebFrontend::TypeBrowserKey(const char* key, const char* code, KeyModifiers modifiers) {
  const BrowserKeyDown press = TranslateBrowserKey(key, code, modifiers);
  if (press.key && keyboard_ != nullptr) keyboard_->Type(*press.key);  // a full buffer drops it, as on a PC
  return press.handled;
}

double WebFrontend::MsToNextBlink() {
  if (!SomethingBlinks(*screen_)) return kLongestWaitMs;
  // Just past the change, so that one wake finds the new phase.
  const double now = NowMs();
  return (std::floor(now / kBlinkHalfPeriodMs) + 1) * kBlinkHalfPeriodMs - now + 1;
}

void WebFrontend::Present() {
  const int phase = static_cast<long>(std::floor(NowMs() / kBlinkHalfPeriodMs)) % 2;
  const Image& picture = frames_.Picture(*screen_, phase);
  const Rgb border = BorderColour(*screen_);
  const bool sameBorder = border.r == shownBorder_.r && border.g == shownBorder_.g && border.b == shownBorder_.b;
  // Only the rectangle that changed goes to the canvas: a blinking cursor costs one cell.
  const PixelRect changed = shownOnce_ ? ChangedRect(shown_, picture) : PixelRect{0, 0, picture.width, picture.height};
  if (changed.empty() && sameBorder) return;
  rgba_.resize(static_cast<std::size_t>(changed.width) * changed.height * 4);
  std::uint8_t* out = rgba_.data();
  for (int y = changed.top; y < changed.top + changed.height; ++y) {
    const std::uint8_t* in = &picture.rgb[3 * (static_cast<std::size_t>(y) * picture.width + changed.left)];
    for (int x = 0; x < changed.width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  palindreto_present(picture.width, picture.height, rgba_.data(), changed.left, changed.top, changed.width,
                     changed.height, border.r, border.g, border.b);
  shown_ = picture;
  shownBorder_ = border;
  shownOnce_ = true;
}

void WebFrontend::Yield(double delayMs, bool wakeOnKey) {
  if (wakeOnKey) {
    palindreto_wait_for_key(delayMs);
  } else {
    emscripten_sleep(static_cast<unsigned>(std::ceil(std::max(0.0, delayMs))));
  }
  lastYieldMs_ = NowMs();
}

void WebFrontend::PumpKeys() {
  // Keys arrive by themselves; a poll only checks that the browser has had its turn.
  if (NowMs() - lastYieldMs_ < kBusyTurnMs) return;
  Present();
  Yield(0, false);
}

void WebFrontend::IdlePoll(bool waiting) {
  if (!waiting) return;
  // The program waits for a key: sleep until one is pressed or the blink phase changes.
  Present();
  if (keyboard_->IsEmpty()) Yield(MsToNextBlink(), true);
}

void WebFrontend::WaitUntil(double untilMs) {
  Present();
  for (double now = NowMs(); now < untilMs; now = NowMs()) {
    Yield(std::min(untilMs - now, MsToNextBlink()), false);
    Present();
  }
}

void WebFrontend::StartTone(double startMs, int freqHz, double durationMs, bool) {
  if (freqHz != kSilentHz && durationMs > 0) palindreto_tone(originMs_ + startMs, freqHz, durationMs);
  PumpKeys();
}

void WebFrontend::ShowErrorReport(const std::string& message) {
  Present();
  palindreto_error_report(message.c_str());
}

void WebFrontend::Finish() {
  Present();
  palindreto_finished();
}

}  // namespace pc::web
