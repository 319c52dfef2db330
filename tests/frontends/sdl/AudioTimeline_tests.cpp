// The sound device's runs on the speaker's timeline: tones that wait for it play whole, the
// clock goes on across a start and a stop, and the device may stop once the timeline is silent.
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "frontends/sdl/AudioTimeline.h"
#include "frontends/sdl/ToneSynth.h"
#include "platform/Speaker.h"

namespace pc::sdl {
namespace {

constexpr int kRateHz = 48000;
constexpr int kBuffer = 1024;

std::vector<std::int16_t> Render(AudioTimeline& timeline, std::size_t count) {
  std::vector<std::int16_t> out(count, 12345);
  timeline.Render(out);
  return out;
}

// The samples of a tone rendered alone, from its start on the timeline.
std::vector<std::int16_t> Alone(double startMs, int freqHz, double durationMs, std::size_t count) {
  ToneSynth synth(kRateHz, ToneSynth(kRateHz).SampleAt(startMs));
  synth.Add(startMs, freqHz, durationMs);
  std::vector<std::int16_t> out(count);
  synth.Render(out);
  return out;
}

TEST(AudioTimeline, ATonePlannedWhileTheDeviceIsStoppedWaitsForItAndPlaysWhole) {
  // The device starts when the clock reads the tone's start, or later: it has taken time to
  // open. Either way the tone is rendered from its first sample, one buffer into the stream.
  for (const double lateMs : {0.0, 5.0, 30.0, 300.0}) {
    SCOPED_TRACE(lateMs);
    AudioTimeline timeline;
    EXPECT_FALSE(timeline.WantsStart());
    timeline.Add(2000, 660, TicksToMs(1));
    EXPECT_TRUE(timeline.WantsStart());
    EXPECT_FALSE(timeline.running());
    timeline.Start(kRateHz, kBuffer, 2000 + lateMs);
    EXPECT_TRUE(timeline.running());
    EXPECT_FALSE(timeline.WantsStart());
    // The clock reads where the tone starts: a clock that had gone on waits for the sound.
    EXPECT_DOUBLE_EQ(timeline.NowMs(0), 96000 * 1000.0 / kRateHz);
    const auto samples = Render(timeline, kBuffer + 4000);
    for (std::size_t i = 0; i < kBuffer; ++i) ASSERT_EQ(samples[i], 0) << "sample " << i;
    const auto tone = Alone(2000, 660, TicksToMs(1), 4000);
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin() + kBuffer, samples.end()), tone);
  }
}

TEST(AudioTimeline, ADeviceStartedBeforeTheFirstToneGoesOnFromWhereTheClockStood) {
  AudioTimeline timeline;
  timeline.Add(500, 440, 100);
  timeline.Start(kRateHz, kBuffer, 400);  // the tone starts later than the clock stands
  EXPECT_NEAR(timeline.NowMs(0), 400, 0.02);
  // Between the device's calls the clock runs on by the steady clock, at most a buffer.
  const double bufferMs = kBuffer * 1000.0 / kRateHz;
  EXPECT_NEAR(timeline.NowMs(10), 410, 0.02);
  EXPECT_NEAR(timeline.NowMs(100), 400 + bufferMs, 0.02);
  Render(timeline, kBuffer);
  EXPECT_NEAR(timeline.NowMs(0), 400 + bufferMs, 0.02);
  // The first buffer ended where the clock stood; the tone falls where its time does, 100 ms on.
  const auto samples = Render(timeline, 10000);
  std::size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  EXPECT_EQ(first, std::size_t{100 * 48});
}

TEST(AudioTimeline, SilenceAloneDoesNotStartTheDeviceButKeepsARunningOneGoing) {
  AudioTimeline timeline;
  timeline.Add(0, kSilentHz, 1000);
  timeline.Add(1000, 440, 0);  // no length: nothing to play
  EXPECT_FALSE(timeline.WantsStart());
  EXPECT_EQ(timeline.StopDueMs(), std::numeric_limits<double>::infinity());
  timeline.Add(1000, 440, 50);
  timeline.Start(kRateHz, kBuffer, 1000);
  EXPECT_DOUBLE_EQ(timeline.StopDueMs(), 1050 + AudioTimeline::kIdleMs);
  // A pause in the music is part of it: the device goes on to its end, and a while after.
  timeline.Add(1050, kSilentHz, 3000);
  EXPECT_DOUBLE_EQ(timeline.StopDueMs(), 4050 + AudioTimeline::kIdleMs);
}

TEST(AudioTimeline, StoppedAndStartedAgainTheNextTonesFallOnTheSamplesOfTheirTime) {
  AudioTimeline timeline;
  timeline.Add(0, 440, 100);
  timeline.Start(kRateHz, kBuffer, 0);
  Render(timeline, 48 * 200);
  timeline.Stop();
  EXPECT_FALSE(timeline.running());
  EXPECT_EQ(timeline.StopDueMs(), std::numeric_limits<double>::infinity());
  // Two tones back to back after the pause, on a device that now runs at 44.1 kHz.
  timeline.Add(5000, 523, 7.3);
  timeline.Add(5007.3, 659, 20);
  timeline.Start(44100, 512, 5001);
  EXPECT_EQ(timeline.sampleRateHz(), 44100);
  const auto samples = Render(timeline, 512 + 2000);
  ToneSynth reference(44100, ToneSynth(44100).SampleAt(5000) - 512);
  reference.Add(5000, 523, 7.3);
  reference.Add(5007.3, 659, 20);
  std::vector<std::int16_t> expected(512 + 2000);
  reference.Render(expected);
  EXPECT_EQ(samples, expected);
}

TEST(AudioTimeline, TheLoudnessIsKeptWhileTheDeviceIsStopped) {
  AudioTimeline timeline;
  timeline.SetGain(0.25);
  timeline.Add(0, 440, 50);
  timeline.Start(kRateHz, kBuffer, 0);
  const auto quiet = Render(timeline, kBuffer + 2400);
  timeline.Stop();
  timeline.SetGain(0.64);
  timeline.Add(3000, 440, 50);
  timeline.Start(kRateHz, kBuffer, 3000);
  const auto louder = Render(timeline, kBuffer + 2400);
  int quietPeak = 0, louderPeak = 0;
  for (const std::int16_t s : quiet) quietPeak = std::max(quietPeak, std::abs(static_cast<int>(s)));
  for (const std::int16_t s : louder) louderPeak = std::max(louderPeak, std::abs(static_cast<int>(s)));
  EXPECT_EQ(quietPeak, 1500);   // 6000 x 0.25
  EXPECT_EQ(louderPeak, 3840);  // 6000 x 0.64
}

}  // namespace
}  // namespace pc::sdl
