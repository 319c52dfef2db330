// The audio device's runs on the speaker's timeline: where a run starts, its clock, its end.
#include "frontends/sdl/AudioTimeline.h"

#include <algorithm>
#include <cmath>

#include "platform/Speaker.h"

namespace pc::sdl {

void AudioTimeline::Add(double startMs, int freqHz, double durationMs) {
  if (durationMs <= 0) return;
  if (synth_) {
    synth_->Add(startMs, freqHz, durationMs);
  } else if (freqHz != kSilentHz) {
    waiting_.push_back(Tone{startMs, freqHz, durationMs});
  } else {
    // Silence on a stopped device leaves lastEndMs_ alone; on a running one it counts as a tone
    // and puts off the stop.
    return;
  }
  lastEndMs_ = std::max(lastEndMs_, startMs + durationMs);
}

void AudioTimeline::Start(int sampleRateHz, int bufferSamples, double clockMs) {
  // Tones come in timeline order, so the front one is the earliest.
  const double firstMs = waiting_.empty() ? clockMs : std::min(clockMs, waiting_.front().startMs);
  // NowMs adds this buffer back: at 48000 Hz with 480 samples, a firstMs of 1000 gives 48000 - 480
  // = 47520, 10 ms early.
  const std::int64_t firstSample = std::llround(firstMs * sampleRateHz / 1000.0) - bufferSamples;
  synth_.emplace(sampleRateHz, firstSample);
  // Each start makes a new synth, so a gain set while stopped must be passed on here.
  synth_->SetGain(gain_);
  bufferSamples_ = bufferSamples;
  for (const Tone& tone : waiting_) synth_->Add(tone.startMs, tone.freqHz, tone.durationMs);
  waiting_.clear();
}

void AudioTimeline::Stop() { synth_.reset(); }

void AudioTimeline::Render(std::span<std::int16_t> out) {
  // Needs a running device: synth_ is empty before Start and after Stop.
  synth_->Render(out);
  bufferSamples_ = static_cast<std::int64_t>(out.size());
}

double AudioTimeline::NowMs(double sinceRenderMs) const {
  const double rate = synth_->sampleRateHz();
  const double bufferMs = bufferSamples_ * 1000.0 / rate;
  // The clamp holds the clock within one buffer when the next Render is late: with 10 ms buffers,
  // 25 ms since the last counts as 10.
  return synth_->position() * 1000.0 / rate + bufferMs + std::clamp(sinceRenderMs, 0.0, bufferMs);
}

double AudioTimeline::StopDueMs() const {
  return synth_ ? lastEndMs_ + kIdleMs : std::numeric_limits<double>::infinity();
}

void AudioTimeline::SetGain(double gain) {
  gain_ = gain;
  if (synth_) synth_->SetGain(gain);
}

}  // namespace pc::sdl
