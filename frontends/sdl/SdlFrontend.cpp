// The desktop frontend: SDL events into the PC's keyboard, frames when the program waits,
// sleeps on the event queue instead of spinning, and the end of the program on a close or a
// signal.
#include "frontends/sdl/SdlFrontend.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>

#include <SDL.h>

#include "frontends/sdl/KeyMap.h"
#include "frontends/sdl/WindowPicture.h"
#include "platform/Errors.h"
#include "platform/Keyboard.h"
#include "platform/Screen.h"
#include "texts/Texts.h"

namespace pc::sdl {
namespace {

constexpr const char* kTitle = "Il Palindreto";
// How long the title shows a new volume.
constexpr auto kVolumeShownFor = std::chrono::milliseconds(2000);
// The settings file is written once the sound keys have rested this long, not at every press.
constexpr auto kSaveAfter = std::chrono::milliseconds(500);
// The longest sleep on the event queue: a signal is noticed within it.
constexpr double kLongestSleepMs = 100;
// Events are taken from the host at most this often while the program polls the keyboard.
constexpr double kPumpIntervalMs = 1;

volatile std::sig_atomic_t gEndSignal = 0;
struct sigaction gOldInterrupt {
}, gOldTerminate{};
bool gSignalsInstalled = false;

void OnEndSignal(int) { gEndSignal = 1; }

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gOldInterrupt);
  sigaction(SIGTERM, &action, &gOldTerminate);
  gSignalsInstalled = true;
}

void RestoreSignals() {
  if (!gSignalsInstalled) return;
  sigaction(SIGINT, &gOldInterrupt, nullptr);
  sigaction(SIGTERM, &gOldTerminate, nullptr);
  gSignalsInstalled = false;
}

double MsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The window's size when it is not full screen: rows a whole number of lines high, as large as
// fits comfortably on the desktop.
void WindowedSize(int* width, int* height) {
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  int lines = 1;
  while (200 * (lines + 1) <= usable.h * 85 / 100 && std::lround(200 * (lines + 1) * 4.0 / 3.0) <= usable.w * 9 / 10) {
    ++lines;
  }
  *height = 200 * lines;
  *width = static_cast<int>(std::lround(*height * 4.0 / 3.0));
}

bool IsModifierOnly(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

}  // namespace

SdlFrontend::SdlFrontend() = default;

SdlFrontend::~SdlFrontend() { Close(); }

bool SdlFrontend::Open(const Options& options, std::string* error) {
  options_ = options;
  // The program ends on SIGINT and SIGTERM through its own flag, checked at every call.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, kTitle);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = texts::Format(texts::Msg::WindowCannotOpen, {SDL_GetError()});
    return false;
  }
  sdlStarted_ = true;
  // Without a display SDL falls back to drivers that show nothing: the player would see no window.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (chosen == nullptr || driver != chosen)) {
    *error = texts::Format(texts::Msg::WindowCannotOpen, {texts::Text(texts::Msg::WindowNoScreen)});
    Close();
    return false;
  }

  // The picture is drawn into the window's own pixels and only the changed part is sent on. X11
  // takes those pixels as they are; passing them through a GPU renderer would load a whole
  // graphics driver (tens of megabytes) for nothing.
  if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  settingsFile_ = SettingsFile(options_.settingsPath);
  std::string settingsProblem;
  settings_ = settingsFile_.Load(&settingsProblem);
  if (!settingsProblem.empty()) std::cerr << "palindreto: " << settingsProblem << "\n";
  // The language last chosen in the window, unless the command line names one.
  if (!options_.languageChosen && settings_.language) texts::SetLanguage(*settings_.language);

  int width = 0, height = 0;
  WindowedSize(&width, &height);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  shownTitle_ = WindowTitle(settings_.sound, false);
  window_ = SDL_CreateWindow(shownTitle_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) {
    *error = texts::Format(texts::Msg::WindowCannotOpen, {SDL_GetError()});
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.fullScreen) SDL_ShowCursor(SDL_DISABLE);
  picture_ = std::make_unique<WindowPicture>(window_, options_.scaling);
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 && mode.refresh_rate > 0) {
    frameIntervalMs_ = 1000.0 / mode.refresh_rate;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    *error = texts::Format(texts::Msg::WindowCannotDraw, {SDL_GetError()});
    Close();
    return false;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
  SDL_StartTextInput();

  std::string audioError;
  audio_.SetGain(SoundGain(settings_.sound));
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioError = SDL_GetError();
  } else if (audio_.Open(&audioError)) {
    audioClock_ = true;
  }
  if (!audioClock_) std::cerr << "palindreto: " << texts::Format(texts::Msg::WindowNoSound, {audioError}) << "\n";
  steadyStart_ = SteadyClock::now();
  lastFrame_ = steadyStart_ - std::chrono::seconds(1);

  if (!options_.tracePath.empty()) {
    trace_ = std::fopen(options_.tracePath.c_str(), "w");
    if (trace_ == nullptr) {
      std::cerr << "palindreto: "
                << texts::Format(texts::Msg::WindowCannotWriteTrace, {options_.tracePath, std::strerror(errno)})
                << "\n";
    }
  }
  InstallSignals();
  return true;
}

bool SdlFrontend::EndRequested() const { return endRequested_ || gEndSignal != 0; }

void SdlFrontend::CheckEnd() const {
  if (EndRequested()) throw ProgramEnd{exit_status::kEnd};
}

double SdlFrontend::ClockMs() {
  if (audioClock_) {
    if (const std::optional<double> ms = audio_.NowMs()) {
      clockMs_ = std::max(clockMs_, *ms);
      return clockMs_;
    }
    UseSteadyClock(texts::Text(texts::Msg::WindowAudioStopped));
  }
  clockMs_ = std::max(clockMs_, steadyBaseMs_ + MsBetween(steadyStart_, SteadyClock::now()));
  return clockMs_;
}

void SdlFrontend::UseSteadyClock(std::string_view why) {
  if (!audioClock_) return;
  std::cerr << "palindreto: " << texts::Format(texts::Msg::WindowGoesOnSilent, {why}) << "\n";
  audio_.Close();
  audioClock_ = false;
  steadyBaseMs_ = clockMs_;
  steadyStart_ = SteadyClock::now();
}

double SdlFrontend::NowMs() {
  CheckEnd();
  return ClockMs();
}

void SdlFrontend::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  lastPump_ = SteadyClock::now();
  Housekeeping();
}

void SdlFrontend::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      endRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) endRequested_ = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_RESTORED) {
        display_.Invalidate();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      const KeyDown down = TranslateKeyDown(keysym.sym, keysym.scancode, keysym.mod);
      if (down.action == KeyDown::Action::ToggleFullScreen) {
        if (!event.key.repeat) ToggleFullScreen();
      } else if (down.action == KeyDown::Action::ToggleMute) {
        if (!event.key.repeat) ChangeSound(true, 0);
      } else if (down.action == KeyDown::Action::SwitchLanguage) {
        if (!event.key.repeat) SwitchLanguage();
      } else if (down.action == KeyDown::Action::VolumeUp || down.action == KeyDown::Action::VolumeDown) {
        // Held down, the volume goes on stepping.
        ChangeSound(false, down.action == KeyDown::Action::VolumeUp ? 1 : -1);
      } else if (readingReport_) {
        if (!event.key.repeat && !IsModifierOnly(keysym.sym)) reportDismissed_ = true;
      } else if (down.action == KeyDown::Action::Type) {
        typed_.push_back(down.key);
      }
      // The text event of this press, if any, comes right after it.
      swallowText_ = down.swallowsText;
      return;
    }
    case SDL_TEXTINPUT:
      if (!swallowText_ && !readingReport_) {
        for (const Key& key : TranslateText(event.text.text)) typed_.push_back(key);
      }
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (audioClock_ && !event.adevice.iscapture && event.adevice.which == audio_.device()) {
        UseSteadyClock(texts::Text(texts::Msg::WindowAudioRemoved));
      }
      break;
    default:
      break;
  }
  swallowText_ = false;
}

void SdlFrontend::SleepForEvents(double timeoutMs) {
  const int ms = static_cast<int>(std::clamp(std::ceil(timeoutMs), 1.0, kLongestSleepMs));
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, ms)) {
    HandleEvent(event);
    PumpEvents();
  } else {
    Housekeeping();
  }
}

void SdlFrontend::DeliverKeys(Keyboard& keyboard) {
  for (const Key& key : typed_) keyboard.Type(key);
  typed_.clear();
}

double SdlFrontend::Present(const Screen& screen) {
  if (window_ == nullptr) return 0;
  const double nowMs = ClockMs();
  if (!display_.HasChanged(screen, nowMs)) return 0;

  const SteadyClock::time_point now = SteadyClock::now();
  const double sinceFrameMs = MsBetween(lastFrame_, now);
  if (sinceFrameMs < frameIntervalMs_) return frameIntervalMs_ - sinceFrameMs;

  const std::optional<FrameUpdate> update = display_.NextFrame(screen, nowMs);
  if (!update) return 0;
  // A window that could not be drawn in just now gets the whole picture the next time.
  if (!picture_->Show(display_.picture(), *update)) display_.Invalidate();
  lastFrame_ = now;
  if (!tracedFrame_) {
    tracedFrame_ = true;
    Trace("first-frame");
  }
  return 0;
}

double SdlFrontend::SleepBeforeNextFrameMs(const Screen& screen, double frameDueMs) {
  double timeoutMs = kLongestSleepMs;
  if (frameDueMs > 0) timeoutMs = std::min(timeoutMs, frameDueMs);
  const double now = ClockMs();
  return std::min(timeoutMs, NextBlinkChangeMs(screen, now) - now);
}

void SdlFrontend::PumpKeys(const Screen& /*screen*/, Keyboard& keyboard) {
  CheckEnd();
  if (MsBetween(lastPump_, SteadyClock::now()) >= kPumpIntervalMs) PumpEvents();
  DeliverKeys(keyboard);
  CheckEnd();
}

void SdlFrontend::IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) {
  CheckEnd();
  PumpEvents();
  DeliverKeys(keyboard);
  CheckEnd();
  const double frameDueMs = Present(screen);
  if (!waiting) {
    // The program polls between other work: a short nap keeps a poll loop off the core.
    SleepForEvents(1);
    DeliverKeys(keyboard);
    CheckEnd();
    return;
  }
  if (!tracedWait_) {
    tracedWait_ = true;
    Trace("first-key-wait");
  }
  SleepForEvents(SleepBeforeNextFrameMs(screen, frameDueMs));
  DeliverKeys(keyboard);
  CheckEnd();
}

void SdlFrontend::WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) {
  CheckEnd();
  for (;;) {
    PumpEvents();
    DeliverKeys(keyboard);
    CheckEnd();
    const double frameDueMs = Present(screen);
    const double now = ClockMs();
    if (now >= untilMs) return;
    SleepForEvents(std::min(untilMs - now, SleepBeforeNextFrameMs(screen, frameDueMs)));
  }
}

void SdlFrontend::StartTone(double startMs, int freqHz, double durationMs, bool /*background*/) {
  CheckEnd();
  // Both music modes are already on the timeline; the device only has to play it.
  if (audioClock_) audio_.AddTone(startMs, freqHz, durationMs);
}

void SdlFrontend::ShowErrorReport(const std::string& /*message*/, const Screen& screen) {
  if (window_ == nullptr) return;
  // Keys typed before the report came up do not count as reading it, nor do they reach the
  // program, which ends with the report.
  PumpEvents();
  typed_.clear();
  readingReport_ = true;
  reportDismissed_ = false;
  display_.Invalidate();
  while (!reportDismissed_ && !EndRequested()) {
    const double frameDueMs = Present(screen);
    SleepForEvents(SleepBeforeNextFrameMs(screen, frameDueMs));
  }
  readingReport_ = false;
}

void SdlFrontend::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  display_.Invalidate();
}

void SdlFrontend::ChangeSound(bool toggleMute, int volumeSteps) {
  SoundSettings& sound = settings_.sound;
  if (toggleMute) sound.muted = !sound.muted;
  if (volumeSteps != 0) sound = StepVolume(sound, volumeSteps);
  audio_.SetGain(SoundGain(sound));
  // The level just set, or the one the sound comes back at, is shown for a moment.
  showingVolume_ = !sound.muted;
  volumeShownUntil_ = SteadyClock::now() + kVolumeShownFor;
  ShowTitle();
  settingsDirty_ = true;
  saveDueAt_ = SteadyClock::now() + kSaveAfter;
}

void SdlFrontend::SwitchLanguage() {
  const int next = (static_cast<int>(texts::CurrentLanguage()) + 1) % texts::kLanguageCount;
  texts::SetLanguage(static_cast<texts::Language>(next));
  settings_.language = texts::CurrentLanguage();
  // The new language's name is shown in the title for a moment; its texts come from the next page.
  showingLanguage_ = true;
  volumeShownUntil_ = SteadyClock::now() + kVolumeShownFor;
  ShowTitle();
  settingsDirty_ = true;
  saveDueAt_ = SteadyClock::now() + kSaveAfter;
}

void SdlFrontend::ShowTitle() {
  std::string title = WindowTitle(settings_.sound, showingVolume_);
  if (showingLanguage_) title += " (" + std::string(texts::Text(texts::Msg::LanguageName)) + ")";
  if (window_ == nullptr || title == shownTitle_) return;
  SDL_SetWindowTitle(window_, title.c_str());
  shownTitle_ = title;
}

void SdlFrontend::Housekeeping() {
  const SteadyClock::time_point now = SteadyClock::now();
  if ((showingVolume_ || showingLanguage_) && now >= volumeShownUntil_) {
    showingVolume_ = false;
    showingLanguage_ = false;
    ShowTitle();
  }
  if (settingsDirty_ && now >= saveDueAt_) SaveSettings();
}

void SdlFrontend::SaveSettings() {
  if (!settingsDirty_) return;
  settingsDirty_ = false;
  std::string problem;
  if (!settingsFile_.Save(settings_, &problem) && !saveFailed_) {
    saveFailed_ = true;
    std::cerr << "palindreto: " << texts::Format(texts::Msg::WindowSettingsNotSaved, {problem}) << "\n";
  }
}

void SdlFrontend::Trace(const char* event) {
  if (trace_ == nullptr) return;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(trace_, "%s %.6f\n", event, std::chrono::duration<double>(sinceEpoch).count());
  std::fflush(trace_);
}

void SdlFrontend::Finish(const Screen& /*screen*/) {
  if (finished_) return;
  finished_ = true;
  Close();
}

void SdlFrontend::Close() {
  SaveSettings();
  audio_.Close();
  audioClock_ = false;
  picture_.reset();
  if (window_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (sdlStarted_) {
    SDL_Quit();
    sdlStarted_ = false;
  }
  RestoreSignals();
  if (trace_ != nullptr) {
    std::fclose(trace_);
    trace_ = nullptr;
  }
}

}  // namespace pc::sdl
