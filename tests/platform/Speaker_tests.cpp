// The speaker's timeline in the two music modes.
#include <gtest/gtest.h>

#include "platform/Speaker.h"

namespace pc {
namespace {

TEST(Speaker, InForegroundATonesWaitsForThePreviousOneToEnd) {
  Speaker speaker;
  const TonePlan first = speaker.Schedule(100, 50);
  EXPECT_EQ(first.startMs, 100);
  EXPECT_EQ(first.resumeMs, 100);
  const TonePlan second = speaker.Schedule(110, 20);
  EXPECT_EQ(second.startMs, 150);
  EXPECT_EQ(second.resumeMs, 150);
  // After a pause longer than the tone, the next starts at once.
  const TonePlan third = speaker.Schedule(500, 10);
  EXPECT_EQ(third.startMs, 500);
  EXPECT_EQ(speaker.endMs(), 510);
}

TEST(Speaker, InBackgroundTonesQueueAndWaitOnlyWhenThirtyTwoAreWaiting) {
  Speaker speaker;
  speaker.SetMode(MusicMode::Background);
  // The first tone starts at once; 32 more fill the queue without waiting.
  for (int i = 0; i <= 32; ++i) {
    const TonePlan plan = speaker.Schedule(0, 10);
    EXPECT_EQ(plan.startMs, 10.0 * i);
    EXPECT_EQ(plan.resumeMs, 0) << "tone " << i;
  }
  // The next one waits until the oldest waiting tone has started.
  const TonePlan waits = speaker.Schedule(0, 10);
  EXPECT_EQ(waits.startMs, 330);
  EXPECT_EQ(waits.resumeMs, 10);
  const TonePlan next = speaker.Schedule(10, 10);
  EXPECT_EQ(next.resumeMs, 20);
}

TEST(Speaker, ATonePlayedInForegroundAfterBackgroundWaitsForTheQueue) {
  Speaker speaker;
  speaker.SetMode(MusicMode::Background);
  speaker.Schedule(0, 100);
  speaker.Schedule(0, 100);
  speaker.SetMode(MusicMode::Foreground);
  const TonePlan plan = speaker.Schedule(5, 10);
  EXPECT_EQ(plan.startMs, 200);
  EXPECT_EQ(plan.resumeMs, 200);
}

}  // namespace
}  // namespace pc
