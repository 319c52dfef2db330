// The desktop frontend: SDL events into the PC's keyboard, frames when the program waits,
// sleeps on the event queue until something is due (no thread wakes while the program waits
// for a key in silence), and the end of the program on a close or a signal.
#include "frontends/sdl/SdlFrontend.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <limits>
#include <system_error>
#include <thread>

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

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
constexpr double kForever = std::numeric_limits<double>::infinity();
// A wait this long or longer is a wait for an event, however long it takes.
constexpr double kLongestTimedSleepMs = std::numeric_limits<int>::max();
// Without a way for a signal to wake a wait, it is noticed within this.
constexpr double kLongestUnwatchedSleepMs = 100;
// Events are taken from the host at most this often while the program polls the keyboard.
constexpr double kPumpIntervalMs = 1;

// SIGINT and SIGTERM end the program through a flag, checked at every call. A wait on the event
// queue has no time limit, so the handler also writes a byte into a pipe, and a thread blocked
// on the pipe's other end pushes a quit event into the queue, which wakes the wait (SDL's queue
// takes events from any thread; a signal handler may only write).
volatile std::sig_atomic_t gEndSignal = 0;
int gSignalPipe[2] = {-1, -1};  // read end, write end
struct sigaction gOldInterrupt {
}, gOldTerminate{};
bool gSignalsInstalled = false;
std::thread gSignalWatcher;

void OnEndSignal(int) {
  const int savedErrno = errno;
  gEndSignal = 1;
  const char byte = 1;
  // A full pipe already holds a byte that wakes the watcher.
  [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
  errno = savedErrno;
}

void WatchSignals() {
  // The signals go to the program's thread, whose wait they interrupt; this one only relays.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  for (;;) {
    char byte = 0;
    const ssize_t got = read(gSignalPipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;  // the write end closed: the frontend is closing
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

void InstallSignals() {
  if (pipe2(gSignalPipe, O_CLOEXEC) == 0) {
    fcntl(gSignalPipe[1], F_SETFL, O_NONBLOCK);
    try {
      gSignalWatcher = std::thread(&WatchSignals);
    } catch (const std::system_error&) {
      // No thread to be had: the waits keep a time limit instead (SleepForEvents).
    }
  }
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
  if (gSignalPipe[1] >= 0) close(gSignalPipe[1]);
  gSignalPipe[1] = -1;
  if (gSignalWatcher.joinable()) gSignalWatcher.join();
  if (gSignalPipe[0] >= 0) close(gSignalPipe[0]);
  gSignalPipe[0] = -1;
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
  // Made hidden and shown once it is what it will be: full screen from the start, with no switch
  // after it has appeared.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (options_.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  shownTitle_ = WindowTitle(settings_.sound, false);
  noteEvent_ = SDL_RegisterEvents(1);
  window_ = SDL_CreateWindow(shownTitle_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) {
    *error = texts::Format(texts::Msg::WindowCannotOpen, {SDL_GetError()});
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 120);
  if (options_.fullScreen) ShowPointer(false);
  SDL_ShowWindow(window_);
  // The window's pixels are first drawn at the first frame, the program's own picture. (Going
  // full screen as the window is shown gives it new ones: they are taken after it.)
  picture_ = std::make_unique<WindowPicture>(window_, options_.scaling);
  if (!picture_->Prepare()) {
    *error = texts::Format(texts::Msg::WindowCannotDraw, {SDL_GetError()});
    Close();
    return false;
  }
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 && mode.refresh_rate > 0) {
    frameIntervalMs_ = 1000.0 / mode.refresh_rate;
  }
  SDL_StartTextInput();

  audio_.SetGain(SoundGain(settings_.sound));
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
  if (audio_.running()) {
    if (const std::optional<double> ms = audio_.NowMs()) {
      clockMs_ = std::max(clockMs_, *ms);
      return clockMs_;
    }
    LoseSound(texts::Format(texts::Msg::WindowGoesOnSilent, {texts::Text(texts::Msg::WindowAudioStopped)}));
  }
  clockMs_ = std::max(clockMs_, steadyBaseMs_ + MsBetween(steadyStart_, SteadyClock::now()));
  return clockMs_;
}

void SdlFrontend::KeepSoundDevice() {
  if (soundLost_) return;
  if (audio_.running()) {
    if (ClockMs() >= audio_.StopDueMs()) StopSound();
    return;
  }
  if (!audio_.WantsStart()) return;
  std::string error;
  if (!audio_.Start(ClockMs(), &error)) LoseSound(texts::Format(texts::Msg::WindowNoSound, {error}));
}

void SdlFrontend::StopSound() {
  if (!audio_.running()) return;
  if (const std::optional<double> ms = audio_.NowMs()) clockMs_ = std::max(clockMs_, *ms);
  audio_.Stop();
  steadyBaseMs_ = clockMs_;
  steadyStart_ = SteadyClock::now();
}

void SdlFrontend::LoseSound(const std::string& message) {
  if (soundLost_) return;
  soundLost_ = true;
  std::cerr << "palindreto: " << message << "\n";
  StopSound();
  audio_.Close();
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
      if (audio_.running() && !event.adevice.iscapture && event.adevice.which == audio_.device()) {
        LoseSound(texts::Format(texts::Msg::WindowGoesOnSilent, {texts::Text(texts::Msg::WindowAudioRemoved)}));
      }
      break;
    default:
      if (event.type == noteEvent_) ShowTitle();
      break;
  }
  swallowText_ = false;
}

void SdlFrontend::SleepForEvents(double timeoutMs) {
  // Without the signals' watcher, a signal is only seen when the wait ends by itself.
  if (!gSignalWatcher.joinable()) timeoutMs = std::min(timeoutMs, kLongestUnwatchedSleepMs);
  SDL_Event event;
  const bool got = timeoutMs >= kLongestTimedSleepMs
                       ? SDL_WaitEvent(&event) != 0
                       : SDL_WaitEventTimeout(&event, static_cast<int>(std::max(1.0, std::ceil(timeoutMs)))) != 0;
  if (got) {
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
  double timeoutMs = HousekeepingDueMs();
  if (frameDueMs > 0) timeoutMs = std::min(timeoutMs, frameDueMs);
  const double now = ClockMs();
  timeoutMs = std::min(timeoutMs, NextBlinkChangeMs(screen, now) - now);
  if (audio_.running()) timeoutMs = std::min(timeoutMs, audio_.StopDueMs() - now);
  return timeoutMs;
}

void SdlFrontend::ShowFirstFrame(const Screen& screen) {
  if (firstFrameShown_) return;
  firstFrameShown_ = true;
  Present(screen);
}

void SdlFrontend::PumpKeys(const Screen& screen, Keyboard& keyboard) {
  CheckEnd();
  ShowFirstFrame(screen);
  if (MsBetween(lastPump_, SteadyClock::now()) >= kPumpIntervalMs) PumpEvents();
  DeliverKeys(keyboard);
  CheckEnd();
}

void SdlFrontend::IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) {
  CheckEnd();
  ShowFirstFrame(screen);
  PumpEvents();
  DeliverKeys(keyboard);
  CheckEnd();
  const double frameDueMs = Present(screen);
  KeepSoundDevice();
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
  ShowFirstFrame(screen);
  for (;;) {
    PumpEvents();
    DeliverKeys(keyboard);
    CheckEnd();
    const double frameDueMs = Present(screen);
    KeepSoundDevice();
    const double now = ClockMs();
    if (now >= untilMs) return;
    SleepForEvents(std::min(untilMs - now, SleepBeforeNextFrameMs(screen, frameDueMs)));
  }
}

void SdlFrontend::StartTone(double startMs, int freqHz, double durationMs, bool /*background*/) {
  CheckEnd();
  // Both music modes are already on the timeline; the device only has to play it. A stopped
  // device starts at the next wait, once the frame is shown, with this tone whole.
  if (!soundLost_) audio_.AddTone(startMs, freqHz, durationMs);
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
    KeepSoundDevice();
    SleepForEvents(SleepBeforeNextFrameMs(screen, frameDueMs));
  }
  readingReport_ = false;
}

void SdlFrontend::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  ShowPointer(full);
  display_.Invalidate();
}

void SdlFrontend::ShowPointer(bool shown) {
  if (shown) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
    return;
  }
  if (blankCursor_ == nullptr) {
    if (SDL_Surface* blank = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_FillRect(blank, nullptr, 0);
      blankCursor_ = SDL_CreateColorCursor(blank, 0, 0);
      SDL_FreeSurface(blank);
    }
  }
  if (blankCursor_ != nullptr) {
    SDL_SetCursor(blankCursor_);
  } else {
    SDL_ShowCursor(SDL_DISABLE);
  }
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

void SdlFrontend::SetTitleNote(std::string note) {
  {
    std::lock_guard lock(noteMutex_);
    note_ = std::move(note);
  }
  if (noteEvent_ != 0xFFFFFFFFu) {
    SDL_Event wake{};
    wake.type = noteEvent_;
    SDL_PushEvent(&wake);
  }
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
  std::string note;
  {
    std::lock_guard lock(noteMutex_);
    note = note_;
  }
  std::string title = WindowTitle(settings_.sound, showingVolume_, note);
  if (showingLanguage_) title += " (" + std::string(texts::Text(texts::Msg::LanguageName)) + ")";
  if (window_ == nullptr || title == shownTitle_) return;
  SDL_SetWindowTitle(window_, title.c_str());
  shownTitle_ = title;
}

double SdlFrontend::HousekeepingDueMs() const {
  const SteadyClock::time_point now = SteadyClock::now();
  double dueMs = kForever;
  if (showingVolume_ || showingLanguage_) dueMs = std::min(dueMs, MsBetween(now, volumeShownUntil_));
  if (settingsDirty_) dueMs = std::min(dueMs, MsBetween(now, saveDueAt_));
  return dueMs;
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
  picture_.reset();
  // The signals' watcher pushes events into SDL's queue: it stops before SDL does.
  RestoreSignals();
  if (window_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (blankCursor_ != nullptr) {
    SDL_FreeCursor(blankCursor_);
    blankCursor_ = nullptr;
  }
  if (sdlStarted_) {
    SDL_Quit();
    sdlStarted_ = false;
  }
  if (trace_ != nullptr) {
    std::fclose(trace_);
    trace_ = nullptr;
  }
}

}  // namespace pc::sdl
