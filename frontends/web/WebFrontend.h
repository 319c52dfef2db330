// The browser frontend: the screen on a <canvas>, tones through Web Audio, keys from the page,
// the program's folder in the browser's own storage. Built with Emscripten and ASYNCIFY, so the
// game's straight-line code gives the browser its turn inside the platform's waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Frontend.h"
#include "platform/Renderer.h"
#include "frontends/web/BrowserKeys.h"
#include "frontends/web/Frames.h"

namespace pc::web {

class WebFrontend : public Frontend {
 public:
  // startTimeOfDaySeconds: what the clock reads at start.
  explicit WebFrontend(int startTimeOfDaySeconds);
  ~WebFrontend() override;
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  void Attach(const Screen& screen, Keyboard& keyboard) override;
  double NowMs() override;
  int StartTimeOfDaySeconds() override { return startTimeOfDaySeconds_; }
  void PumpKeys() override;
  void IdlePoll(bool waiting) override;
  void WaitUntil(double untilMs) override;
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override;
  void ShowErrorReport(const std::string& message) override;
  void Finish() override;

  // A browser key event (KeyboardEvent.key and .code); true when the page takes it.
  bool TypeBrowserKey(const char* key, const char* code, KeyModifiers modifiers);

 private:
  // Shows the screen on the canvas when its picture has changed.
  void Present();
  // Gives the browser its turn for at most delayMs, sooner when a key is pressed.
  void Yield(double delayMs, bool wakeOnKey);
  // Milliseconds from now to the next change of the blink phase.
  double MsToNextBlink();

  const Screen* screen_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  int startTimeOfDaySeconds_ = 0;
  double originMs_ = 0;            // the browser's clock when the machine started
  double lastYieldMs_ = 0;         // machine time of the last turn given to the browser
  FrameSource frames_;
  Image shown_;                    // the picture on the canvas
  Rgb shownBorder_;
  bool shownOnce_ = false;
  std::vector<std::uint8_t> rgba_; // the picture as the canvas takes it
};

}  // namespace pc::web
