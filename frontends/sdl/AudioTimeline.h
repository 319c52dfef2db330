// The speaker's timeline on an audio device that runs only while it has something to play.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "frontends/sdl/ToneSynth.h"

namespace pc::sdl {

// Tones come in on the program's timeline, in its clock's milliseconds. While the device is
// stopped they wait for it; it starts with its first sample one buffer before the earlier of the
// first waiting tone and the clock, so that the clock goes on from where it stood and every
// waiting tone plays whole, at the sample where its time falls. While the device runs it is the
// clock: the samples it has taken, one to two buffers ahead of the last one rendered, so that a
// tone planned for "now" has never been rendered past yet. Once the last tone has ended kIdleMs
// ago the device may stop, and the program's clock goes on by other means.
// Not thread-safe: the device's owner guards it.
class AudioTimeline {
 public:
  // How long the device runs on after the last tone, so that tones close together keep it going.
  static constexpr double kIdleMs = 2000;

  bool running() const { return synth_.has_value(); }
  // Stopped, with tones waiting.
  bool WantsStart() const { return !running() && !waiting_.empty(); }
  // A tone; tones come in timeline order. 32767 Hz is silence, which a stopped device need not
  // start for.
  void Add(double startMs, int freqHz, double durationMs);
  // The device has started, at sampleRateHz with buffers of bufferSamples, the program's clock
  // reading clockMs.
  void Start(int sampleRateHz, int bufferSamples, double clockMs);
  // The device has stopped (idle, or lost); what it had not rendered yet is dropped.
  void Stop();
  // The device takes the next samples.
  void Render(std::span<std::int16_t> out);
  // The device's clock, sinceRenderMs after it last took samples; only while it runs.
  double NowMs(double sinceRenderMs) const;
  // When the device may stop: kIdleMs after the end of the last tone; never while stopped.
  double StopDueMs() const;
  // The loudness, 0 to 1 (ToneSynth::SetGain), kept across stops.
  void SetGain(double gain);
  // Of the running device; 0 while stopped.
  int sampleRateHz() const { return synth_ ? synth_->sampleRateHz() : 0; }

 private:
  struct Tone {
    double startMs = 0;
    int freqHz = 0;
    double durationMs = 0;
  };

  std::vector<Tone> waiting_;                                    // for the device to start
  std::optional<ToneSynth> synth_;                               // while the device runs
  std::int64_t bufferSamples_ = 0;                               // the device took at its last call
  double lastEndMs_ = -std::numeric_limits<double>::infinity();  // of the last tone added
  double gain_ = 1;
};

}  // namespace pc::sdl
