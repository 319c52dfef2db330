// The desktop frontend: the PC in a window (full screen or not) with its speaker and keyboard,
// on SDL2. Its clock is the audio device's sample clock, or a steady clock without sound.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/sdl/PictureLayout.h"
#include "frontends/sdl/SdlAudio.h"
#include "frontends/sdl/Settings.h"
#include "platform/Display.h"
#include "platform/Frontend.h"
#include "platform/Keyboard.h"

struct SDL_Window;
union SDL_Event;

namespace pc::sdl {

class WindowPicture;

struct Options {
  bool fullScreen = true;              // start in desktop full screen; false: in a window
  int startTimeOfDaySeconds = 0;       // what the clock reads at start
  std::string tracePath;               // where the first frame and the first key wait are noted; empty: nowhere
  Scaling scaling = Scaling::Smooth;   // how the picture fills the window
  std::filesystem::path settingsPath;  // the settings file (the volume, the sound off, the language); empty: none kept
  bool languageChosen = false;         // the command line named the language: the settings' one is not taken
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

  double NowMs() override;
  int StartTimeOfDaySeconds() override { return options_.startTimeOfDaySeconds; }
  void PumpKeys(const Screen& screen, Keyboard& keyboard) override;
  void IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) override;
  void WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) override;
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override;
  void ShowErrorReport(const std::string& message, const Screen& screen) override;
  void Finish(const Screen& screen) override;

 private:
  using SteadyClock = std::chrono::steady_clock;

  void CheckEnd() const;
  bool EndRequested() const;
  double ClockMs();
  void UseSteadyClock(std::string_view why);
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  // Moves the keys typed since the last call into the machine's keyboard, in order; a full
  // buffer drops a key, as the PC does.
  void DeliverKeys(Keyboard& keyboard);
  void SleepForEvents(double timeoutMs);
  // Presents the screen if it changed and a display refresh has passed since the last frame.
  // Returns the time until a frame is due when one is waiting for the refresh, else 0.
  double Present(const Screen& screen);
  // How long a wait may sleep before the screen must be shown again: a frame waiting for the
  // refresh (frameDueMs, 0 for none) or the next flip of a blink, at most kLongestSleepMs.
  double SleepBeforeNextFrameMs(const Screen& screen, double frameDueMs);
  void ToggleFullScreen();
  // The sound keys (the sound off or on, or the volume some steps up or down): the new
  // loudness at once, the title, and the file a moment later.
  void ChangeSound(bool toggleMute, int volumeSteps);
  // Alt+L: the next language, kept in the settings.
  void SwitchLanguage();
  void ShowTitle();
  // What is due by the steady clock: the title back after showing the volume, the settings
  // file written once the keys have rested.
  void Housekeeping();
  void SaveSettings();
  void Trace(const char* event);
  void Close();

  Options options_;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowPicture> picture_;

  SdlAudio audio_;
  bool audioClock_ = false;                // the clock is the audio device's
  SteadyClock::time_point steadyStart_{};  // the steady clock counts from here...
  double steadyBaseMs_ = 0;                // ...on from this reading
  double clockMs_ = 0;                     // the last reading

  Display display_;         // what the window shows
  std::vector<Key> typed_;  // keys typed and not yet in the machine's keyboard
  SteadyClock::time_point lastFrame_{};
  double frameIntervalMs_ = 1000.0 / 60;  // one display refresh
  SteadyClock::time_point lastPump_{};

  bool swallowText_ = false;    // the next text event belongs to a Ctrl/Alt press
  bool endRequested_ = false;   // the window was closed
  bool readingReport_ = false;  // ShowErrorReport waits for a key
  bool reportDismissed_ = false;

  SettingsFile settingsFile_;
  Settings settings_;
  std::string shownTitle_;
  bool showingVolume_ = false;    // the title shows the volume until volumeShownUntil_
  bool showingLanguage_ = false;  // the title shows the language just chosen, as long
  SteadyClock::time_point volumeShownUntil_{};
  bool settingsDirty_ = false;  // written at saveDueAt_ (or at the close)
  SteadyClock::time_point saveDueAt_{};
  bool saveFailed_ = false;  // said once

  std::FILE* trace_ = nullptr;
  bool tracedFrame_ = false, tracedWait_ = false;
  bool finished_ = false;
};

}  // namespace pc::sdl
