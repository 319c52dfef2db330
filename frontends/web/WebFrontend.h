// The browser frontend: the screen on a <canvas>, tones through Web Audio, keys from the page,
// the program's folder in the browser's own storage. Built with Emscripten and ASYNCIFY, so the
// game's straight-line code gives the browser its turn inside the platform's waits.
#pragma once

#include <string>
#include <vector>

#include "frontends/web/BrowserKeys.h"
#include "frontends/web/CanvasFrames.h"
#include "platform/Frontend.h"
#include "platform/Keyboard.h"

namespace pc::web {

class WebFrontend : public Frontend {
 public:
  // startTimeOfDaySeconds: what the clock reads at start. Takes the page's key presses from now on.
  explicit WebFrontend(int startTimeOfDaySeconds);
  ~WebFrontend() override;
  WebFrontend(const WebFrontend&) = delete;
  WebFrontend& operator=(const WebFrontend&) = delete;

  double NowMs() override;
  int StartTimeOfDaySeconds() override { return startTimeOfDaySeconds_; }
  void PumpKeys(const Screen& screen, Keyboard& keyboard) override;
  void IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) override;
  void WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) override;
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override;
  void ShowErrorReport(const std::string& message, const Screen& screen) override;
  void Finish(const Screen& screen) override;

  // A browser key event (KeyboardEvent.key and .code); true when the page takes it. Its key
  // reaches the machine's keyboard before the program next reads it.
  bool TypeBrowserKey(const char* key, const char* code, KeyModifiers modifiers);

 private:
  // Shows the screen on the canvas when its picture has changed.
  void Present(const Screen& screen);
  // Gives the browser its turn for at most delayMs, sooner when a key is pressed; the keys
  // pressed meanwhile go into the keyboard.
  void Yield(double delayMs, bool wakeOnKey, Keyboard& keyboard);
  // Moves the keys pressed since the last call into the keyboard, in order; a full buffer
  // drops a key, as on a PC.
  void DeliverKeys(Keyboard& keyboard);

  int startTimeOfDaySeconds_ = 0;
  double originMs_ = 0;     // the browser's clock when the machine started
  double lastYieldMs_ = 0;  // machine time of the last turn given to the browser
  CanvasFrames frames_;     // what the canvas shows
  std::vector<Key> typed_;  // keys pressed and not yet in the machine's keyboard
};

}  // namespace pc::web
