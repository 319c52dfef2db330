// The audio device behind SDL: a mono 16-bit stream filled from the tone synthesiser.
#include "frontends/sdl/SdlAudio.h"

#include <algorithm>
#include <span>

#include <SDL.h>

namespace pc::sdl {
namespace {

constexpr int kWantedRateHz = 48000;
constexpr int kWantedBufferSamples = 1024;  // about 21 ms: the sound lags the program by 2-3 of them

}  // namespace

SdlAudio::~SdlAudio() { Close(); }

bool SdlAudio::Open(std::string* error) {
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferSamples;
  wanted.callback = &SdlAudio::Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    *error = SDL_GetError();
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    synth_.emplace(obtained.freq);
    synth_->SetGain(gain_);
    chunkSamples_ = obtained.samples;
    lastFill_ = SteadyClock::now();
    lastNowMs_ = 0;
  }
  device_ = device;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);  // waits for the device's thread to leave Fill
  device_ = 0;
}

int SdlAudio::sampleRateHz() const {
  std::lock_guard lock(mutex_);
  return synth_ ? synth_->sampleRateHz() : 0;
}

int SdlAudio::bufferSamples() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(chunkSamples_);
}

void SdlAudio::Fill(void* self, std::uint8_t* stream, int bytes) {
  auto& audio = *static_cast<SdlAudio*>(self);
  std::lock_guard lock(audio.mutex_);
  const std::size_t samples = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
  audio.synth_->Render(std::span(reinterpret_cast<std::int16_t*>(stream), samples));
  audio.chunkSamples_ = static_cast<std::int64_t>(samples);
  audio.lastFill_ = SteadyClock::now();
}

std::optional<double> SdlAudio::NowMs() {
  std::lock_guard lock(mutex_);
  const double sinceFillMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - lastFill_).count();
  if (sinceFillMs > kStallMs) return std::nullopt;
  const double rate = synth_->sampleRateHz();
  const double chunkMs = chunkSamples_ * 1000.0 / rate;
  const double ms = synth_->position() * 1000.0 / rate + chunkMs + std::clamp(sinceFillMs, 0.0, chunkMs);
  lastNowMs_ = std::max(lastNowMs_, ms);
  return lastNowMs_;
}

void SdlAudio::AddTone(double startMs, int freqHz, double durationMs) {
  std::lock_guard lock(mutex_);
  synth_->Add(startMs, freqHz, durationMs);
}

void SdlAudio::SetGain(double gain) {
  std::lock_guard lock(mutex_);
  gain_ = gain;
  if (synth_) synth_->SetGain(gain);
}

}  // namespace pc::sdl
