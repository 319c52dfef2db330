// The desktop frontend: the PC in a window (full screen or not) with its speaker and keyboard,
// on SDL2. Its clock is the audio device's sample clock while the device runs (from a tone until
// the timeline has been silent a while), a steady clock otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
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
struct SDL_Cursor;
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

  // Opens the window, full screen from the start when asked; the first frame is the program's
  // own. No window at all returns false with a message. The sound device opens at the first
  // tone: a missing one is said once on standard error then, and the program goes on silently.
  bool Open(const Options& options, std::string* error);

  double NowMs() override;
  int StartTimeOfDaySeconds() override { return options_.startTimeOfDaySeconds; }
  void PumpKeys(const Screen& screen, Keyboard& keyboard) override;
  void IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) override;
  void WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) override;
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override;
  void ShowErrorReport(const std::string& message, const Screen& screen) override;
  void Finish(const Screen& screen) override;

  // The class of the settings file (its "classe" line); empty for none.
  const std::string& classAddress() const { return settings_.classAddress; }
  // A note after the program's name in the title (the last game's place in the class); from
  // any thread: the window shows it at its next turn.
  void SetTitleNote(std::string note);

 private:
  using SteadyClock = std::chrono::steady_clock;

  void CheckEnd() const;
  bool EndRequested() const;
  double ClockMs();
  // Starts the sound device for the tones waiting, or stops it once the timeline has been
  // silent a while; called in the waits, once the frame is shown.
  void KeepSoundDevice();
  // The clock goes on by the steady clock from where the device's stood.
  void StopSound();
  // No sound for the rest of the run, said once: the message says why and that the game goes on.
  void LoseSound(const std::string& message);
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  // Moves the keys typed since the last call into the machine's keyboard, in order; a full
  // buffer drops a key, as the PC does.
  void DeliverKeys(Keyboard& keyboard);
  // Sleeps on the event queue until an event, or timeoutMs (rounded up to whole milliseconds;
  // infinity: until an event).
  void SleepForEvents(double timeoutMs);
  // The program's first picture, at its first poll or wait, before the host's first events are
  // taken: taking them (the window shown, its focus, the keyboard's state) costs a few
  // milliseconds of round trips to the display, and the player is waiting for the picture.
  void ShowFirstFrame(const Screen& screen);
  // Presents the screen if it changed and a display refresh has passed since the last frame.
  // Returns the time until a frame is due when one is waiting for the refresh, else 0.
  double Present(const Screen& screen);
  // How long a wait may sleep before something is due: a frame waiting for the refresh
  // (frameDueMs, 0 for none), the next flip of a blink, the sound device's stop, the title or
  // the settings file; infinity when nothing is.
  double SleepBeforeNextFrameMs(const Screen& screen, double frameDueMs);
  void ToggleFullScreen();
  // The mouse pointer over the window; hidden in full screen. It is hidden by showing a blank
  // pointer of our own: SDL_ShowCursor would have the desktop's cursor theme searched for one.
  void ShowPointer(bool shown);
  // The sound keys (the sound off or on, or the volume some steps up or down): the new
  // loudness at once, the title, and the file a moment later.
  void ChangeSound(bool toggleMute, int volumeSteps);
  // Alt+L: the next language, kept in the settings.
  void SwitchLanguage();
  void ShowTitle();
  // What is due by the steady clock: the title back after showing the volume, the settings
  // file written once the keys have rested.
  void Housekeeping();
  // Milliseconds until Housekeeping has something to do; infinity for nothing.
  double HousekeepingDueMs() const;
  void SaveSettings();
  void Trace(const char* event);
  void Close();

  Options options_;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Cursor* blankCursor_ = nullptr;  // shown over the picture in full screen
  std::unique_ptr<WindowPicture> picture_;

  SdlAudio audio_;
  bool soundLost_ = false;                 // no device, or it went away: silent to the end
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
  std::mutex noteMutex_;
  std::string note_;                       // after the name in the title
  std::uint32_t noteEvent_ = 0xFFFFFFFFu;  // the event that wakes the window for a new note
  bool showingVolume_ = false;             // the title shows the volume until volumeShownUntil_
  bool showingLanguage_ = false;           // the title shows the language just chosen, as long
  SteadyClock::time_point volumeShownUntil_{};
  bool settingsDirty_ = false;  // written at saveDueAt_ (or at the close)
  SteadyClock::time_point saveDueAt_{};
  bool saveFailed_ = false;  // said once

  bool firstFrameShown_ = false;
  std::FILE* trace_ = nullptr;
  bool tracedFrame_ = false, tracedWait_ = false;
  bool finished_ = false;
};

}  // namespace pc::sdl
