// The browser frontend: frames, tones, keys and waits handed to the page's host script.
#include "frontends/web/WebFrontend.h"

#include <algorithm>
#include <cmath>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "frontends/web/BrowserKeys.h"
#include "platform/Screen.h"
#include "platform/Speaker.h"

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

// A program busy for this long without waiting gives the browser a turn all the same, so that
// the page stays alive and shows what is being drawn.
constexpr double kBusyTurnMs = 33;

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* userData) {
  auto* frontend = static_cast<WebFrontend*>(userData);
  return frontend->TypeBrowserKey(
      event->key, event->code,
      KeyModifiers{event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0});
}

}  // namespace

WebFrontend::WebFrontend(int startTimeOfDaySeconds)
    : startTimeOfDaySeconds_(startTimeOfDaySeconds), originMs_(emscripten_get_now()) {
  // Keys are taken while the program sleeps, as a PC's keyboard interrupt takes them.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, OnKeyDown);
}

WebFrontend::~WebFrontend() { emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr); }

double WebFrontend::NowMs() { return emscripten_get_now() - originMs_; }

bool WebFrontend::TypeBrowserKey(const char* key, const char* code, KeyModifiers modifiers) {
  const BrowserKeyDown press = TranslateBrowserKey(key, code, modifiers);
  if (press.key) typed_.push_back(*press.key);
  return press.handled;
}

void WebFrontend::DeliverKeys(Keyboard& keyboard) {
  // The page's keys come only while the program sleeps, so none is read between a press and
  // its delivery here: the buffer fills and drops keys as if each had gone in at its press.
  for (const Key& key : typed_) keyboard.Type(key);
  typed_.clear();
}

void WebFrontend::Present(const Screen& screen) {
  // Only the rectangle that changed goes to the canvas: a blinking cursor costs one cell.
  const std::optional<CanvasUpdate> update = frames_.Next(screen, NowMs());
  if (!update) return;
  palindreto_present(update->width, update->height, frames_.rgba().data(), update->changed.x, update->changed.y,
                     update->changed.width, update->changed.height, update->border.r, update->border.g,
                     update->border.b);
}

void WebFrontend::Yield(double delayMs, bool wakeOnKey, Keyboard& keyboard) {
  if (wakeOnKey) {
    palindreto_wait_for_key(delayMs);
  } else {
    emscripten_sleep(static_cast<unsigned>(std::ceil(std::max(0.0, delayMs))));
  }
  lastYieldMs_ = NowMs();
  DeliverKeys(keyboard);
}

void WebFrontend::PumpKeys(const Screen& screen, Keyboard& keyboard) {
  // Keys arrive by themselves; a poll only checks that the browser has had its turn.
  DeliverKeys(keyboard);
  if (NowMs() - lastYieldMs_ < kBusyTurnMs) return;
  Present(screen);
  Yield(0, false, keyboard);
}

void WebFrontend::IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) {
  if (!waiting) return;
  // The program waits for a key: sleep until one is pressed or the blink phase changes.
  Present(screen);
  DeliverKeys(keyboard);
  if (keyboard.IsEmpty()) Yield(CanvasFrames::SleepMs(screen, NowMs()), true, keyboard);
}

void WebFrontend::WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) {
  Present(screen);
  for (double now = NowMs(); now < untilMs; now = NowMs()) {
    Yield(std::min(untilMs - now, CanvasFrames::SleepMs(screen, now)), false, keyboard);
    Present(screen);
  }
}

void WebFrontend::StartTone(double startMs, int freqHz, double durationMs, bool) {
  if (freqHz != kSilentHz && durationMs > 0) palindreto_tone(originMs_ + startMs, freqHz, durationMs);
}

void WebFrontend::ShowErrorReport(const std::string& message, const Screen& screen) {
  Present(screen);
  palindreto_error_report(message.c_str());
}

void WebFrontend::Finish(const Screen& screen) {
  Present(screen);
  palindreto_finished();
}

}  // namespace pc::web
