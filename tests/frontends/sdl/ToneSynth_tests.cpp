// The square wave on the sample clock: where tones begin and end, silence, and seams.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "frontends/sdl/ToneSynth.h"
#include "platform/Speaker.h"

namespace pc::sdl {
namespace {

std::vector<std::int16_t> Render(ToneSynth& synth, std::size_t count) {
  std::vector<std::int16_t> out(count, 12345);
  synth.Render(out);
  return out;
}

// First and one past the last sample that is not silent.
std::pair<std::size_t, std::size_t> SoundingSpan(const std::vector<std::int16_t>& samples) {
  std::size_t first = samples.size(), end = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    first = std::min(first, i);
    end = i + 1;
  }
  return {first, end};
}

struct ShortTone {
  int rateHz;
  double startMs;
  int freqHz;
  double ticks;
  std::size_t firstSample;  // where the tone's start falls
  std::size_t endSample;    // where its end falls
};

TEST(ToneSynth, AShortToneOccupiesExactlyTheSamplesOfItsTime) {
  const ShortTone cases[] = {
      {48000, 10, 1000, 0.1, 480, 744},    // 5.49 ms: 263.7 samples
      {44100, 10, 1000, 0.1, 441, 683},    // 242.3 samples
      {48000, 0, 800, 1, 0, 2637},         // one tick, 54.9 ms
      {48000, 2.5, 3000, 0.02, 120, 173},  // 1.1 ms, still heard
  };
  for (const ShortTone& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rateHz << " Hz, " << c.ticks << " ticks");
    ToneSynth synth(c.rateHz);
    synth.Add(c.startMs, c.freqHz, TicksToMs(c.ticks));
    const auto samples = Render(synth, c.endSample + 500);
    EXPECT_EQ(SoundingSpan(samples), std::make_pair(c.firstSample, c.endSample));
    EXPECT_EQ(synth.SampleAt(c.startMs), static_cast<std::int64_t>(c.firstSample));
  }
}

TEST(ToneSynth, TheFrequencyIsTheNumberOfCyclesASecond) {
  ToneSynth synth(48000);
  synth.Add(0, 440, 1000);
  const auto samples = Render(synth, 48000);
  int risingEdges = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) risingEdges += samples[i - 1] < 0 && samples[i] >= 0;
  EXPECT_EQ(risingEdges, 439);  // 440 cycles, the first starting high
  EXPECT_GT(samples[0], 0);
}

TEST(ToneSynth, SilenceIsSilentAndKeepsTheTimeline) {
  ToneSynth synth(48000);
  synth.Add(0, 1000, 10);
  synth.Add(10, kSilentHz, 20);
  synth.Add(30, 1000, 10);
  const auto samples = Render(synth, 48 * 50);
  for (std::size_t i = 480; i < 1440; ++i) ASSERT_EQ(samples[i], 0) << "sample " << i;
  EXPECT_NE(samples[479], 0);
  EXPECT_NE(samples[1440], 0);
  EXPECT_GT(samples[1440], 0);  // after silence a tone starts a fresh cycle
  EXPECT_EQ(SoundingSpan(samples).second, 1920u);
}

TEST(ToneSynth, BackToBackTonesOfOneFrequencyAreOneUnbrokenWave) {
  // Lengths that end the first tone part-way through a cycle.
  for (const double firstMs : {10.0, 10.37, 3.1}) {
    SCOPED_TRACE(firstMs);
    ToneSynth joined(48000), whole(48000);
    joined.Add(5, 700, firstMs);
    joined.Add(5 + firstMs, 700, 20);
    whole.Add(5, 700, firstMs + 20);
    EXPECT_EQ(Render(joined, 3000), Render(whole, 3000));
  }
}

TEST(ToneSynth, BackToBackTonesHaveNoGapAndNoSliverAtTheSeam) {
  // 1000 Hz and 2000 Hz have half-cycles of 24 and 12 samples at 48 kHz. Across the seam the
  // wave goes on in its phase, so no half-cycle is cut short (a click) and no sample falls
  // silent (a gap); a sample whose interval an edge halves averages to 0, one at a time.
  for (int seamSample = 480; seamSample < 528; ++seamSample) {
    SCOPED_TRACE(seamSample);
    const double seamMs = seamSample / 48.0;
    ToneSynth synth(48000);
    synth.Add(0, 1000, seamMs);
    synth.Add(seamMs, 2000, 10);
    const auto samples = Render(synth, seamSample + 480);
    std::size_t run = 1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      ASSERT_FALSE(samples[i] == 0 && samples[i - 1] == 0) << "gap at " << i;
      const int sign = (samples[i] > 0) - (samples[i] < 0), before = (samples[i - 1] > 0) - (samples[i - 1] < 0);
      if (sign == before) {
        ++run;
        continue;
      }
      if (before != 0) {
        EXPECT_GE(run, 11u) << "a half-cycle of " << run << " samples ends at " << i;
      }
      run = 1;
    }
  }
}

TEST(ToneSynth, TheOutputDoesNotDependOnTheDevicesBufferSize) {
  ToneSynth big(44100), small(44100);
  for (ToneSynth* synth : {&big, &small}) {
    synth->Add(1, 523, 7.3);
    synth->Add(8.3, 659, 0.4);
    synth->Add(20, 32000, 3);
  }
  const auto whole = Render(big, 1200);
  std::vector<std::int16_t> pieces;
  for (const std::size_t size : {1, 7, 300, 128, 64, 700}) {
    const auto piece = Render(small, size);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  pieces.resize(whole.size());
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(small.position(), 1200);
}

TEST(ToneSynth, AToneAddedAfterItsStartPlaysTheRestOfItsTime) {
  ToneSynth synth(48000);
  Render(synth, 100);
  synth.Add(1, 1000, 2);  // samples 48 to 144, of which 100 to 144 are still to come
  const auto samples = Render(synth, 100);
  EXPECT_EQ(SoundingSpan(samples), std::make_pair(std::size_t{0}, std::size_t{44}));
}

TEST(ToneSynth, ASynthStartedLateOnTheTimelineRendersWhatAnEarlyOneDoesFromThereOn) {
  // One started a second into the timeline, at its sample 48000.
  ToneSynth late(48000, 48000), early(48000);
  late.Add(1010, 440, 20);
  early.Add(1010, 440, 20);
  std::vector<std::int16_t> fromLate(2000), fromEarly(48000 + 2000);
  late.Render(fromLate);
  early.Render(fromEarly);
  EXPECT_EQ(late.position(), 48000 + 2000);
  EXPECT_EQ(fromLate, std::vector<std::int16_t>(fromEarly.begin() + 48000, fromEarly.end()));
}

TEST(ToneSynth, HighTonesStayWithinTheAmplitude) {
  ToneSynth synth(44100);
  synth.Add(0, 32766, 50);
  const auto samples = Render(synth, 2205);
  for (const std::int16_t s : samples) ASSERT_LE(std::abs(s), ToneSynth::kDefaultAmplitude);
  EXPECT_EQ(synth.pendingTones(), 0u);
}

TEST(ToneSynth, AGainSetInSilenceScalesTheWholeNextToneAndKeepsItsTime) {
  ToneSynth full(48000);
  full.Add(10, 440, 100);
  const auto loud = Render(full, 48 * 120);
  for (const double gain : {1.0, 0.64, 0.25, 0.01, 0.0}) {
    SCOPED_TRACE(gain);
    ToneSynth synth(48000);
    synth.SetGain(gain);
    EXPECT_EQ(synth.gain(), gain);
    synth.Add(10, 440, 100);
    const auto samples = Render(synth, 48 * 120);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_NEAR(samples[i], gain * loud[i], 1.0) << "sample " << i;
      // The same edges, at any loudness above nothing.
      if (gain > 0.1) {
        ASSERT_EQ(samples[i] > 0, loud[i] > 0) << "sample " << i;
      }
    }
    if (gain == 1.0) {
      EXPECT_EQ(samples, loud);
    }
  }
}

TEST(ToneSynth, AGainChangedWhileAToneSoundsRampsOverAFewMillisecondsWithoutAJump) {
  // 50 Hz: half-cycles of 480 samples, long enough to see the ramp between two edges.
  struct Case {
    double from, to;
  };
  for (const Case c : {Case{1.0, 0.0}, Case{0.0, 1.0}, Case{1.0, 0.64}, Case{0.25, 1.0}}) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    ToneSynth synth(48000), reference(48000);
    synth.SetGain(c.from);
    synth.Add(0, 50, 100);
    reference.Add(0, 50, 100);
    auto samples = Render(synth, 100);
    synth.SetGain(c.to);
    const auto after = Render(synth, 4700);
    samples.insert(samples.end(), after.begin(), after.end());
    const auto loud = Render(reference, 4800);
    const double ramp = ToneSynth::kGainRampMs * 48;  // samples from nothing to all
    const double most = ToneSynth::kDefaultAmplitude / ramp + 1;
    for (std::size_t i = 1; i < 480; ++i) {
      // Within a half-cycle no sample jumps: the gain moves a little at every one.
      ASSERT_LE(std::abs(samples[i] - samples[i - 1]), most) << "sample " << i;
    }
    const std::size_t rampEnd = 100 + static_cast<std::size_t>(ramp * std::abs(c.to - c.from)) + 1;
    // Before the change, the old gain; after the ramp, the new one.
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (i >= 100 && i < rampEnd) continue;
      ASSERT_NEAR(samples[i], (i < 100 ? c.from : c.to) * loud[i], 1.0) << "sample " << i;
    }
  }
}

TEST(ToneSynth, MutedTheTimelineGoesOnAndTheSoundComesBackInPhase) {
  ToneSynth synth(48000), reference(48000);
  synth.Add(0, 1000, 100);
  reference.Add(0, 1000, 100);
  Render(synth, 480);
  synth.SetGain(0);
  const auto muted = Render(synth, 2400);
  synth.SetGain(1);
  const auto back = Render(synth, 2000);
  Render(reference, 480 + 2400);
  const auto expected = Render(reference, 2000);
  // After the ramp down, nothing; the samples go on being taken all the same.
  for (std::size_t i = 240; i < muted.size(); ++i) ASSERT_EQ(muted[i], 0) << "sample " << i;
  EXPECT_EQ(synth.position(), 480 + 2400 + 2000);
  // After the ramp up, the wave the unmuted synth plays, edge for edge.
  for (std::size_t i = 240; i < back.size(); ++i) ASSERT_EQ(back[i], expected[i]) << "sample " << i;
}

}  // namespace
}  // namespace pc::sdl
