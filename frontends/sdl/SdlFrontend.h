// The desktop frontend: the PC in a window (full screen or not) with its speaker and keyboard,
// on SDL2. Its clock is the audio device's sample clock, or a steady clock without sound.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Frontend.h"
#include "platform/Renderer.h"
#include "frontends/sdl/SdlAudio.h"

struct SDL_Window;
union SDL_Event;

namespace pc::sdl {

class WindowPicture;

struct Options {
  bool fullScreen = true;          // start in desktop full screen; false: in a window
  int startTimeOfDaySeconds = 0;   // what the clock reads at start
  std::string tracePath;           // where the first frame and the first key wait are noted; empty: nowhere
};

class SdlFrontend : public Frontend {
 public:
  SdlFrontend();
  ~SdlFrontend() override;
  SdlFrontend(const SdlFrontend&) = delete;
  SdlFrontend& operator=(const SdlFrontend&) = delete;

  // Opens the window and the sound. A missing audio device is said once on standard error and
  // the program goes on silently; no window at all returns false with a message.
  bool Open(const Options& options, std::string* error);

  void Attach(const Screen& screen, Keyboard& keyboard) override;
  double NowMs() override;
  int StartTimeOfDaySeconds() override { return options_.startTimeOfDaySeconds; }
  void PumpKeys() override;
  void IdlePoll(bool waiting) override;
  void WaitUntil(double untilMs) override;
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override;
  void ShowErrorReport(const std::string& message) override;
  void Finish() override;

 private:
  using SteadyClock = std::chrono::steady_clock;

  void CheckEnd() const;
  bool EndRequested() const;
  double ClockMs();
  void UseSteadyClock(const char* why);
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  void SleepForEvents(double timeoutMs);
  // Presents the screen if it changed and a display refresh has passed since the last frame.
  // Returns the time until a frame is due when one is waiting for the refresh, else 0.
  double Present();
  bool ScreenBlinks() const;
  void ToggleFullScreen();
  void Trace(const char* event);
  void Close();

  Options options_;
  const Screen* screen_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPicture> picture_;

  SdlAudio audio_;
  bool audioClock_ = false;               // the clock is the audio device's
  SteadyClock::time_point steadyStart_{}; // the steady clock counts from here...
  double steadyBaseMs_ = 0;               // ...on from this reading
  double clockMs_ = 0;                    // the last reading

  // What the window shows.
  std::array<std::uint8_t, 16384> shownMemory_{};
  struct ShownState {
    int mode = -1, columns = 0, border = 0, graphicsBackground = 0, palette = 0;
    int cursorRow = 0, cursorColumn = 0;
    bool cursorHidden = false;
    bool characterBlinkVisible = true, cursorBlinkVisible = true;
    bool operator==(const ShownState&) const = default;
  };
  ShownState shown_;
  bool redrawAll_ = true;                    // the window needs the whole picture again
  SteadyClock::time_point lastFrame_{};
  double frameIntervalMs_ = 1000.0 / 60;     // one display refresh
  SteadyClock::time_point lastPump_{};

  bool swallowText_ = false;                 // the next text event belongs to a Ctrl/Alt press
  bool endRequested_ = false;                // the window was closed
  bool readingReport_ = false;               // ShowErrorReport waits for a key
  bool reportDismissed_ = false;

  std::FILE* trace_ = nullptr;
  bool tracedFrame_ = false, tracedWait_ = false;
  bool finished_ = false;
};

}  // namespace pc::sdl
