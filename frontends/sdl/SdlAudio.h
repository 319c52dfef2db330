// The audio device: plays the speaker's tones and gives the time by its own sample clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "frontends/sdl/ToneSynth.h"

namespace pc::sdl {

// The clock runs on the samples the device has taken, one to two device buffers ahead of the
// last sample rendered, so that a tone planned for "now" has never been rendered past yet and
// sounds whole, at the sample where its time falls. Between the device's calls the clock moves
// on by the steady clock, never more than one buffer, so it reads smoothly and never backwards.
class SdlAudio {
 public:
  // A device that has taken no samples for this long has stopped (pulled out, stalled).
  static constexpr double kStallMs = 1000;

  SdlAudio() = default;
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the default output device and starts it; on failure returns false with a message.
  // Needs SDL's audio subsystem.
  bool Open(std::string* error);
  void Close();
  bool isOpen() const { return device_ != 0; }
  std::uint32_t device() const { return device_; }
  int sampleRateHz() const;
  int bufferSamples() const;

  // Milliseconds on the sample clock (see above); nothing once the device has taken no
  // samples for kStallMs.
  std::optional<double> NowMs();
  // A tone on the timeline of NowMs.
  void AddTone(double startMs, int freqHz, double durationMs);
  // The loudness of what is rendered from now on, 0 to 1 (ToneSynth::SetGain); kept for a
  // device opened later.
  void SetGain(double gain);

 private:
  using SteadyClock = std::chrono::steady_clock;
  static void Fill(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;
  mutable std::mutex mutex_;  // guards everything below against the device's thread
  std::optional<ToneSynth> synth_;
  std::int64_t chunkSamples_ = 0;       // samples the device took at its last call
  SteadyClock::time_point lastFill_{};  // when the device last took samples
  double lastNowMs_ = 0;                // NowMs never goes back
  double gain_ = 1;
};

}  // namespace pc::sdl
