// The PC speaker's square wave, rendered sample by sample from the tone timeline.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

namespace pc::sdl {

// Tones are placed on the device's sample clock: a tone that starts at startMs occupies the
// samples from SampleAt(startMs) up to, not including, SampleAt(startMs + durationMs), so that
// tones planned back to back share their boundary sample exactly: no gap, no overlap. The wave
// keeps its phase across such a boundary (no click); after silence it starts a fresh cycle.
// Not thread-safe: the audio device's owner guards it.
class ToneSynth {
 public:
  static constexpr std::int16_t kDefaultAmplitude = 6000;  // of 32767: a square wave is loud
  static constexpr double kGainRampMs = 5;

  // The first sample rendered is firstSample of the timeline: a device started late on the
  // timeline renders from where it started.
  explicit ToneSynth(int sampleRateHz, std::int64_t firstSample = 0, std::int16_t amplitude = kDefaultAmplitude);

  int sampleRateHz() const { return sampleRateHz_; }
  // The sample at which a time on the timeline falls.
  std::int64_t SampleAt(double ms) const;
  // Adds a tone; tones come in timeline order. 32767 Hz is silence. A tone whose start has
  // already been rendered plays from the next sample on, to its planned end.
  void Add(double startMs, int freqHz, double durationMs);
  // The loudness from the next sample on, 0 (silent) to 1 (the full amplitude), reached by a
  // straight ramp over kGainRampMs while a tone sounds, so that a change makes no click; in
  // silence, and for a tone that starts after silence, it takes effect at once. The timeline
  // and the wave's phase are the same at any gain.
  void SetGain(double gain);
  double gain() const { return targetGain_; }
  // Renders the next samples and moves on.
  void Render(std::span<std::int16_t> out);
  // The next sample to render, on the timeline.
  std::int64_t position() const { return position_; }
  // Tones not yet wholly rendered.
  std::size_t pendingTones() const { return tones_.size(); }

 private:
  struct Tone {
    std::int64_t startSample = 0;
    std::int64_t endSample = 0;  // first sample after the tone
    double cyclesPerSample = 0;  // 0: silence
  };

  int sampleRateHz_ = 0;
  std::int16_t amplitude_ = kDefaultAmplitude;
  std::deque<Tone> tones_;
  std::int64_t position_ = 0;  // next sample to render
  double phase_ = 0;           // of the wave, in cycles, 0 <= phase_ < 1
  bool sounding_ = false;      // the last sample rendered belonged to a tone
  double gain_ = 1;            // of the next sample
  double targetGain_ = 1;      // where the ramp goes
  double gainStep_ = 0;        // the ramp's change from one sample to the next, > 0
};

}  // namespace pc::sdl
