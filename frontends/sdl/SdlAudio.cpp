// The audio device behind SDL: a mono 16-bit stream filled from the speaker's timeline, opened
// when a tone comes and closed when the timeline has been silent a while.
#include "frontends/sdl/SdlAudio.h"

#include <span>

#include <SDL.h>

namespace pc::sdl {
namespace {

constexpr int kWantedRateHz = 48000;
constexpr int kWantedBufferSamples = 1024;  // about 21 ms: the sound lags the program by 2-3 of them

}  // namespace

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Start(double clockMs, std::string* error) {
  if (device_ != 0) return true;
  if (!subsystemStarted_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = SDL_GetError();
      return false;
    }
    subsystemStarted_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferSamples;
  wanted.callback = &SdlAudio::Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // A device opens paused: Fill is not called before the timeline has started.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    *error = SDL_GetError();
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    timeline_.Start(obtained.freq, obtained.samples, clockMs);
    lastFill_ = SteadyClock::now();
  }
  device_ = device;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Stop() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the device's thread to leave Fill
  device_ = 0;
  std::lock_guard lock(mutex_);
  timeline_.Stop();
}

void SdlAudio::Close() {
  Stop();
  if (subsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
  }
}

bool SdlAudio::WantsStart() const {
  std::lock_guard lock(mutex_);
  return timeline_.WantsStart();
}

void SdlAudio::Fill(void* self, std::uint8_t* stream, int bytes) {
  auto& audio = *static_cast<SdlAudio*>(self);
  std::lock_guard lock(audio.mutex_);
  const std::size_t samples = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
  audio.timeline_.Render(std::span(reinterpret_cast<std::int16_t*>(stream), samples));
  audio.lastFill_ = SteadyClock::now();
}

std::optional<double> SdlAudio::NowMs() {
  if (device_ == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  const double sinceFillMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - lastFill_).count();
  if (sinceFillMs > kStallMs) return std::nullopt;
  return timeline_.NowMs(sinceFillMs);
}

void SdlAudio::AddTone(double startMs, int freqHz, double durationMs) {
  std::lock_guard lock(mutex_);
  timeline_.Add(startMs, freqHz, durationMs);
}

double SdlAudio::StopDueMs() const {
  std::lock_guard lock(mutex_);
  return timeline_.StopDueMs();
}

void SdlAudio::SetGain(double gain) {
  std::lock_guard lock(mutex_);
  timeline_.SetGain(gain);
}

}  // namespace pc::sdl
