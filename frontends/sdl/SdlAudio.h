// The audio device: plays the speaker's tones and gives the time by its own sample clock while
// it runs; it runs only while there is something to play.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "frontends/sdl/AudioTimeline.h"

namespace pc::sdl {

// The device's thread renders the timeline (AudioTimeline: where a run starts, its clock, when it
// may stop). Between the device's calls the clock moves on by the steady clock, never more than
// one buffer, so it reads smoothly. A stopped device is closed: no thread of it wakes.
class SdlAudio {
 public:
  // A device that has taken no samples for this long has stopped (pulled out, stalled).
  static constexpr double kStallMs = 1000;

  SdlAudio() = default;
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the default output device (SDL's audio subsystem too, the first time) and starts it
  // where the waiting tones fall, the program's clock reading clockMs; on failure returns false
  // with a message.
  bool Start(double clockMs, std::string* error);
  // Closes the device; the tones not yet rendered are dropped.
  void Stop();
  // Stops the device and leaves SDL's audio subsystem.
  void Close();
  bool running() const { return device_ != 0; }
  // Stopped, with tones to play.
  bool WantsStart() const;
  std::uint32_t device() const { return device_; }

  // Milliseconds on the device's clock while it runs; nothing when it is stopped or has taken
  // no samples for kStallMs.
  std::optional<double> NowMs();
  // A tone on the program's timeline: played now, or when the device starts.
  void AddTone(double startMs, int freqHz, double durationMs);
  // When the device may stop (AudioTimeline::StopDueMs).
  double StopDueMs() const;
  // The loudness of what is rendered from now on, 0 to 1 (ToneSynth::SetGain), kept across stops.
  void SetGain(double gain);

 private:
  using SteadyClock = std::chrono::steady_clock;
  static void Fill(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;
  bool subsystemStarted_ = false;
  mutable std::mutex mutex_;  // guards everything below against the device's thread
  AudioTimeline timeline_;
  SteadyClock::time_point lastFill_{};  // when the device last took samples
};

}  // namespace pc::sdl
