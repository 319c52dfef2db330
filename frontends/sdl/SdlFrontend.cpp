// The desktop frontend: SDL events into the PC's keyboard, frames when the program waits,
// sleeps on the event queue instead of spinning, and the end of the program on a close or a
// signal.
#include "frontends/sdl/SdlFrontend.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>

#include "platform/Errors.h"
#include "platform/Keyboard.h"
#include "platform/Screen.h"
#include "frontends/sdl/KeyMap.h"
#include "frontends/sdl/PictureLayout.h"
#include "frontends/sdl/WindowPicture.h"

namespace pc::sdl {
namespace {

constexpr const char* kTitle = "Il Palindreto";
// The longest sleep on the event queue: a signal is noticed within it.
constexpr double kLongestSleepMs = 100;
// Events are taken from the host at most this often while the program polls the keyboard.
constexpr double kPumpIntervalMs = 1;

volatile std::sig_atomic_t gEndSignal = 0;
struct sigaction gOldInterrupt {}, gOldTerminate {};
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
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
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
    *error = std::string("impossibile aprire la finestra: ") + SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  // Without a display SDL falls back to drivers that show nothing: the player would see no window.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (chosen == nullptr || driver != chosen)) {
    *error = "impossibile aprire la finestra: nessuno schermo";
    Close();
    return false;
  }

  // The picture is drawn into the window's own pixels and only the changed part is sent on. X11
  // takes those pixels as they are; passing them through a GPU renderer would load a whole
  // graphics driver (tens of megabytes) for nothing.
  if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  int width = 0, height = 0;
  WindowedSize(&width, &height);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) {
    *error = std::string("impossibile aprire la finestra: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.fullScreen) SDL_ShowCursor(SDL_DISABLE);
  picture_ = std::make_unique<WindowPicture>(window_);
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 && mode.refresh_rate > 0) {
    frameIntervalMs_ = 1000.0 / mode.refresh_rate;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    *error = std::string("impossibile disegnare nella finestra: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window_);
  SDL_StartTextInput();

  std::string audioError;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioError = SDL_GetError();
  } else if (audio_.Open(&audioError)) {
    audioClock_ = true;
  }
  if (!audioClock_) std::cerr << "palindreto: niente suono (" << audioError << "); il gioco continua in silenzio\n";
  steadyStart_ = SteadyClock::now();
  lastFrame_ = steadyStart_ - std::chrono::seconds(1);

  if (!options_.tracePath.empty()) {
    trace_ = std::fopen(options_.tracePath.c_str(), "w");
    if (trace_ == nullptr) {
      std::cerr << "palindreto: impossibile scrivere " << options_.tracePath << ": " << std::strerror(errno) << "\n";
    }
  }
  InstallSignals();
  return true;
}

void SdlFrontend::Attach(const Screen& screen, Keyboard& keyboard) {
  screen_ = &screen;
  keyboard_ = &keyboard;
}

bool SdlFrontend::EndRequested() const { return endRequested_ || gEndSignal != 0; }

void SdlFrontend::CheckEnd() const {
  if (EndRequested()) throw ProgramEnd{0};
}

double SdlFrontend::ClockMs() {
  if (audioClock_) {
    if (const std::optional<double> ms = audio_.NowMs()) {
      clockMs_ = std::max(clockMs_, *ms);
      return clockMs_;
    }
    UseSteadyClock("il dispositivo audio si è fermato");
  }
  clockMs_ = std::max(clockMs_, steadyBaseMs_ + MsBetween(steadyStart_, SteadyClock::now()));
  return clockMs_;
}

void SdlFrontend::UseSteadyClock(const char* why) {
  if (!audioClock_) return;
  std::cerr << "palindreto: " << why << "; il gioco continua in silenzio\n";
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
        redrawAll_ = true;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& keysym = event.key.keysym;
      const KeyDown down = TranslateKeyDown(keysym.sym, keysym.scancode, keysym.mod);
      if (down.action == KeyDown::Action::ToggleFullScreen) {
        if (!event.key.repeat) ToggleFullScreen();
      } else if (readingReport_) {
        if (!event.key.repeat && !IsModifierOnly(keysym.sym)) reportDismissed_ = true;
      } else if (down.action == KeyDown::Action::Type && keyboard_ != nullptr) {
        keyboard_->Type(down.key);  // a full buffer drops it, as the PC does
      }
      // The text event of this press, if any, comes right after it.
      swallowText_ = down.swallowsText;
      return;
    }
    case SDL_TEXTINPUT:
      if (!swallowText_ && !readingReport_ && keyboard_ != nullptr) {
        for (const Key& key : TranslateText(event.text.text)) keyboard_->Type(key);
      }
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (audioClock_ && !event.adevice.iscapture && event.adevice.which == audio_.device()) {
        UseSteadyClock("il dispositivo audio è stato tolto");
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
  }
}

bool SdlFrontend::ScreenBlinks() const {
  if (screen_ == nullptr || screen_->mode() != ScreenMode::Text) return false;
  if (!screen_->cursorHidden() && screen_->cursorColumn() <= screen_->columns()) return true;
  const auto memory = screen_->memory();
  for (int i = 1; i < screen_->usedBytes(); i += 2) {
    if (memory[i] & 0x80) return true;
  }
  return false;
}

double SdlFrontend::Present() {
  if (screen_ == nullptr || window_ == nullptr) return 0;
  ShownState state;
  state.mode = screen_->mode() == ScreenMode::Text ? 0 : 1;
  state.columns = screen_->columns();
  state.border = screen_->border();
  state.graphicsBackground = screen_->graphicsBackground();
  state.palette = screen_->palette();
  state.cursorRow = screen_->cursorRow();
  state.cursorColumn = screen_->cursorColumn();
  state.cursorHidden = screen_->cursorHidden();
  if (ScreenBlinks()) {
    // Only the phases that show count, so a screen without blink is never drawn again.
    const BlinkPhase phase = BlinkAt(ClockMs());
    state.cursorBlinkVisible = state.cursorHidden || phase.cursorVisible;
    state.characterBlinkVisible = phase.charactersVisible;
  }
  const auto memory = screen_->memory();
  if (!redrawAll_ && state == shown_ && std::equal(memory.begin(), memory.end(), shownMemory_.begin())) return 0;

  const SteadyClock::time_point now = SteadyClock::now();
  const double sinceFrameMs = MsBetween(lastFrame_, now);
  if (sinceFrameMs < frameIntervalMs_) return frameIntervalMs_ - sinceFrameMs;

  if (redrawAll_) picture_->Invalidate();
  const BlinkPhase phase{state.characterBlinkVisible, state.cursorBlinkVisible};
  picture_->Show(RenderScreen(*screen_, phase), BorderColour(*screen_));
  std::copy(memory.begin(), memory.end(), shownMemory_.begin());
  shown_ = state;
  redrawAll_ = false;
  lastFrame_ = now;
  if (!tracedFrame_) {
    tracedFrame_ = true;
    Trace("first-frame");
  }
  return 0;
}

void SdlFrontend::PumpKeys() {
  CheckEnd();
  if (MsBetween(lastPump_, SteadyClock::now()) >= kPumpIntervalMs) PumpEvents();
  CheckEnd();
}

void SdlFrontend::IdlePoll(bool waiting) {
  CheckEnd();
  PumpEvents();
  CheckEnd();
  const double frameDueMs = Present();
  if (!waiting) {
    // The program polls between other work: a short nap keeps a poll loop off the core.
    SleepForEvents(1);
    CheckEnd();
    return;
  }
  if (!tracedWait_) {
    tracedWait_ = true;
    Trace("first-key-wait");
  }
  double timeoutMs = kLongestSleepMs;
  if (frameDueMs > 0) timeoutMs = std::min(timeoutMs, frameDueMs);
  if (ScreenBlinks()) {
    const double now = ClockMs();
    timeoutMs = std::min(timeoutMs, NextBlinkChangeMs(now) - now);
  }
  SleepForEvents(timeoutMs);
  CheckEnd();
}

void SdlFrontend::WaitUntil(double untilMs) {
  CheckEnd();
  for (;;) {
    PumpEvents();
    CheckEnd();
    const double frameDueMs = Present();
    const double now = ClockMs();
    if (now >= untilMs) return;
    double timeoutMs = untilMs - now;
    if (frameDueMs > 0) timeoutMs = std::min(timeoutMs, frameDueMs);
    if (ScreenBlinks()) timeoutMs = std::min(timeoutMs, NextBlinkChangeMs(now) - now);
    SleepForEvents(timeoutMs);
  }
}

void SdlFrontend::StartTone(double startMs, int freqHz, double durationMs, bool /*background*/) {
  CheckEnd();
  // Both music modes are already on the timeline; the device only has to play it.
  if (audioClock_) audio_.AddTone(startMs, freqHz, durationMs);
}

void SdlFrontend::ShowErrorReport(const std::string& /*message*/) {
  if (window_ == nullptr || screen_ == nullptr) return;
  // Keys typed before the report came up do not count as reading it.
  PumpEvents();
  readingReport_ = true;
  reportDismissed_ = false;
  redrawAll_ = true;
  while (!reportDismissed_ && !EndRequested()) {
    const double frameDueMs = Present();
    double timeoutMs = kLongestSleepMs;
    if (frameDueMs > 0) timeoutMs = std::min(timeoutMs, frameDueMs);
    if (ScreenBlinks()) {
      const double now = ClockMs();
      timeoutMs = std::min(timeoutMs, NextBlinkChangeMs(now) - now);
    }
    SleepForEvents(timeoutMs);
  }
  readingReport_ = false;
}

void SdlFrontend::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  redrawAll_ = true;
}

void SdlFrontend::Trace(const char* event) {
  if (trace_ == nullptr) return;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(trace_, "%s %.6f\n", event, std::chrono::duration<double>(sinceEpoch).count());
  std::fflush(trace_);
}

void SdlFrontend::Finish() {
  if (finished_) return;
  finished_ = true;
  Close();
}

void SdlFrontend::Close() {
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
