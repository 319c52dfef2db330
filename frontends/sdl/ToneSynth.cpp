// Square-wave synthesis: each sample is the wave's average over the sample's interval, which
// keeps high tones from aliasing into rough noise while every edge stays where the PC puts it.
#include "frontends/sdl/ToneSynth.h"

#include <algorithm>
#include <cmath>

#include "platform/Speaker.h"

namespace pc::sdl {
namespace {

// The integral of a square wave (+1 in the first half of a cycle, -1 in the second) from 0
// to x cycles: a triangle of period 1, since each whole cycle integrates to 0.
double SquareIntegral(double x) {
  const double r = x - std::floor(x);
  return r < 0.5 ? r : 1.0 - r;
}

}  // namespace

ToneSynth::ToneSynth(int sampleRateHz, std::int64_t firstSample, std::int16_t amplitude)
    : sampleRateHz_(sampleRateHz),
      amplitude_(amplitude),
      position_(firstSample),
      gainStep_(1.0 / std::max(1.0, kGainRampMs * sampleRateHz / 1000.0)) {}

std::int64_t ToneSynth::SampleAt(double ms) const { return std::llround(ms * sampleRateHz_ / 1000.0); }

void ToneSynth::Add(double startMs, int freqHz, double durationMs) {
  Tone tone;
  tone.startSample = std::max(SampleAt(startMs), position_);
  tone.endSample = SampleAt(startMs + durationMs);
  // The timeline never overlaps tones; should one come early anyway, it waits its turn.
  if (!tones_.empty()) tone.startSample = std::max(tone.startSample, tones_.back().endSample);
  if (tone.endSample <= tone.startSample) return;
  tone.cyclesPerSample = freqHz == kSilentHz ? 0.0 : static_cast<double>(freqHz) / sampleRateHz_;
  tones_.push_back(tone);
}

void ToneSynth::SetGain(double gain) { targetGain_ = std::clamp(gain, 0.0, 1.0); }

void ToneSynth::Render(std::span<std::int16_t> out) {
  std::size_t i = 0;
  while (i < out.size()) {
    while (!tones_.empty() && tones_.front().endSample <= position_) tones_.pop_front();
    const Tone* tone = !tones_.empty() && tones_.front().startSample <= position_ ? &tones_.front() : nullptr;
    // The run of samples up to the next boundary: the tone's end, or the next tone's start.
    std::int64_t runEnd = position_ + static_cast<std::int64_t>(out.size() - i);
    if (tone != nullptr) {
      runEnd = std::min(runEnd, tone->endSample);
    } else if (!tones_.empty()) {
      runEnd = std::min(runEnd, tones_.front().startSample);
    }
    const std::size_t count = static_cast<std::size_t>(runEnd - position_);
    if (tone == nullptr || tone->cyclesPerSample == 0.0) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), count, std::int16_t{0});
      sounding_ = false;
      // Nothing sounds that a jump could click.
      gain_ = targetGain_;
    } else {
      if (!sounding_) {
        // A tone after silence starts with an edge anyway: at the gain set, with no ramp.
        phase_ = 0;
        gain_ = targetGain_;
      }
      const double step = tone->cyclesPerSample;
      for (std::size_t k = 0; k < count; ++k) {
        const double average = (SquareIntegral(phase_ + step) - SquareIntegral(phase_)) / step;
        out[i + k] = static_cast<std::int16_t>(std::lround(amplitude_ * gain_ * average));
        phase_ += step;
        phase_ -= std::floor(phase_);
        if (gain_ < targetGain_) {
          gain_ = std::min(targetGain_, gain_ + gainStep_);
        } else if (gain_ > targetGain_) {
          gain_ = std::max(targetGain_, gain_ - gainStep_);
        }
      }
      sounding_ = true;
    }
    i += count;
    position_ = runEnd;
  }
  while (!tones_.empty() && tones_.front().endSample <= position_) tones_.pop_front();
}

}  // namespace pc::sdl
