// The talking cover: the picture as loaded, forty showings of the mouth with their pauses.
#include <gtest/gtest.h>

#include "game/LessonCover.h"
#include "platform/Random.h"
#include "tests/support/GameMachine.h"
#include "tests/support/LessonFiles.h"

namespace game {
namespace {

using testing_support::CoverByte;
using testing_support::GameMachine;
using testing_support::MouthPixel;

constexpr double kStepMs = pc::Pc::kCountStepMs;

// True only if all 41 by 33 pixels at the mouth's place match the test sprite; the first mismatch
// ends the search.
bool MouthShows(const pc::Screen& screen) {
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 41; ++x) {
      if (screen.Pixel(kMouthLeft + x, kMouthTop + y) != MouthPixel(x, y)) return false;
    }
  }
  return true;
}

// Compares the whole of video memory byte by byte, so a single pixel left behind by the sprite
// makes it false.
bool ScreenIsTheCover(const pc::Screen& screen) {
  for (int i = 0; i < pc::kVideoMemoryBytes; ++i) {
    if (screen.memory()[i] != CoverByte(i)) return false;
  }
  return true;
}

TEST(LessonCover, ShowsTheMouthFortyTimesAfterRandomPausesAndEndsWithThePictureAsLoaded) {
  GameMachine m;
  testing_support::WriteLessonCoverFiles(m.folder);
  m.pc.SeedRandom(5656);
  // A second generator with the same seed foretells the pauses. This holds only while the cover
  // takes exactly one number per showing from the machine's generator.
  pc::Random expected;
  expected.Seed(5656);

  ShowLessonCover(m.pc);

  const pc::Screen& screen = m.pc.screen();
  EXPECT_EQ(screen.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(screen.graphicsBackground(), 0);
  EXPECT_EQ(screen.palette(), 1);
  EXPECT_TRUE(ScreenIsTheCover(screen));

  // Each showing: a pause of P steps with the picture's own mouth (none when P is 0), then
  // 250 steps with the sprite over it.
  const auto& pauses = m.frontend.pauses;
  // Index into the recorded pauses. It cannot be worked out from the showing number, because a
  // pause of zero steps leaves no record.
  std::size_t next = 0;
  int zeroPauses = 0;
  for (int showing = 1; showing <= 40; ++showing) {
    // The cast cuts off the fraction: 0.5 gives 500 steps, while a draw below 0.001 gives 0 and so
    // no pause.
    const int steps = static_cast<int>(expected.Next() * 1000);
    ASSERT_GE(steps, 0);
    ASSERT_LT(steps, 1000);
    if (steps > 0) {
      ASSERT_LT(next, pauses.size());
      EXPECT_NEAR(m.frontend.pauseEndsMs[next] - pauses[next].atMs, steps * kStepMs, 1e-6) << showing;
      EXPECT_TRUE(ScreenIsTheCover(pauses[next].screen)) << "showing " << showing;
      ++next;
    } else {
      ++zeroPauses;
    }
    ASSERT_LT(next, pauses.size());
    EXPECT_NEAR(m.frontend.pauseEndsMs[next] - pauses[next].atMs, 250 * kStepMs, 1e-6) << showing;
    EXPECT_TRUE(MouthShows(pauses[next].screen)) << "showing " << showing;
    ++next;
  }
  // Nothing may be recorded beyond the expected pauses. Forty showings make 80 records less the
  // zero pauses, so one zero pause leaves 79.
  EXPECT_EQ(next, pauses.size());
  EXPECT_EQ(pauses.size(), 80u - zeroPauses);
}

TEST(LessonCover, DoesNotReadTheKeyboard) {
  GameMachine m("@1 abc");
  testing_support::WriteLessonCoverFiles(m.folder);
  ShowLessonCover(m.pc);
  // All three typed keys must still be in the buffer, free to answer a later wait.
  EXPECT_EQ(m.pc.keyboard().size(), 3u);
}

TEST(LessonCover, AMissingMouthFileIsTheErrorReportNamingIt) {
  GameMachine m;
  testing_support::WriteLessonCoverFiles(m.folder);
  // The full set is written first, so that this file is the only one the cover cannot find.
  std::filesystem::remove(m.folder / "BOCCA");
  try {
    ShowLessonCover(m.pc);
    // Reached only if nothing was thrown; without it the test would pass silently.
    FAIL() << "no error";
  } catch (const pc::PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find("BOCCA"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace game
