// The game's own pictures in data/: each loads with the game's readers and fits the place the
// game puts it.
#include <gtest/gtest.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Resources.h"

namespace game {
namespace {

struct Machine {
  Machine() {
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
  }
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{PALINDRETO_DATA_DIR};
  pc::Pc pc{frontend, pcFiles};
  Game game{pc};
};

struct Size {
  int width = 0;   // pixels
  int height = 0;  // rows
  bool operator==(const Size&) const = default;
};

// The size a sprite's header gives, checked against the values read from its file.
Size SpriteSize(const pc::SpriteImage& image, int valuesRead, const std::string& name) {
  const Size size{image[0] / 2, image[1]};
  EXPECT_GT(size.width, 0) << name;
  EXPECT_GT(size.height, 0) << name;
  EXPECT_EQ(image[0] % 2, 0) << name;
  const int bytes = (image[0] + 7) / 8 * image[1];
  EXPECT_LE(2 + (bytes + 1) / 2, valuesRead) << name << ": the image passes the values read";
  return size;
}

TEST(Pictures, TheFlagFramesWaveAtTheirPolesWithoutOverlapping) {
  Machine m;
  LoadSprites(m.game);
  Size sizes[7];
  for (int i = 1; i <= 6; ++i) sizes[i] = SpriteSize(m.game.flagFrames[i], kFlagFrameValues, "BAN" + std::to_string(i));
  // Each frame covers the one before it at the same corner: a flag keeps its size.
  EXPECT_EQ(sizes[1], sizes[2]);
  EXPECT_EQ(sizes[2], sizes[3]);
  EXPECT_EQ(sizes[4], sizes[5]);
  EXPECT_EQ(sizes[5], sizes[6]);
  // The corners are 24 pixels apart.
  EXPECT_LE(sizes[1].width, 24);
  EXPECT_LE(sizes[4].width, 24);
}

TEST(Pictures, TheFiguresStandOnTheStepsOverTheSkyOfThePodium) {
  Machine m;
  LoadSprites(m.game);
  const Size size = SpriteSize(m.game.podiumFigures[1], kPodiumFigureValues, "OMPOD1");
  for (int i = 2; i <= 3; ++i) {
    EXPECT_EQ(SpriteSize(m.game.podiumFigures[i], kPodiumFigureValues, "OMPOD" + std::to_string(i)), size)
        << "the figures change places, so they must be of one size";
  }
  EXPECT_LE(size.width, 36);  // the corners are 36 pixels apart
  m.pc.SelectGraphicsScreen();
  m.pc.LoadScreenImage("PODIO");
  const pc::Screen& s = m.pc.screen();
  const int corners[3][2] = {{185, 92}, {221, 84}, {257, 100}};
  for (const auto& corner : corners) {
    // An exclusive-or put shows the figure as drawn only over the background.
    for (int y = corner[1]; y < corner[1] + size.height; ++y) {
      for (int x = corner[0]; x < corner[0] + size.width; ++x) ASSERT_EQ(s.Pixel(x, y), 0) << x << "," << y;
    }
    // The row under the figure is its step.
    for (int x = corner[0]; x < corner[0] + size.width; ++x) {
      ASSERT_NE(s.Pixel(x, corner[1] + size.height), 0) << x;
    }
  }
}

TEST(Pictures, TheMouthFitsTheMouthAreaOfTheCover) {
  Machine m;
  pc::SpriteImage mouth;
  ReadSpriteFile(m.pc, "BOCCA", mouth, kMouthValues);
  const Size size = SpriteSize(mouth, kMouthValues, "BOCCA");
  EXPECT_LE(size.width, 41);
  EXPECT_LE(size.height, 33);
  m.pc.SelectGraphicsScreen();
  m.pc.LoadScreenImage("COPLEZ", 0);
  // The open mouth differs from the cover's own.
  int differing = 0;
  const int rowBytes = (mouth[0] + 7) / 8;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const int byte = y * rowBytes + x / 4;
      const int element = static_cast<std::uint16_t>(mouth[2 + byte / 2]);
      const int bits = byte % 2 == 0 ? element & 0xFF : element >> 8;
      const int pixel = (bits >> (6 - 2 * (x % 4))) & 3;
      if (pixel != m.pc.screen().Pixel(57 + x, 99 + y)) ++differing;
    }
  }
  EXPECT_GT(differing, 50);
}

TEST(Pictures, TheTitlePictureLeavesRoomForTheCreditLine) {
  Machine m;
  m.pc.SetWidth(80);
  m.pc.LoadScreenImage("disgioco", 0);
  for (int column = 53; column <= 78; ++column) {
    EXPECT_EQ(m.pc.screen().CharAt(24, column), ' ') << column;
    EXPECT_EQ(m.pc.screen().AttributeAt(24, column) >> 4, 7) << column;  // the credit's own background
  }
}

}  // namespace
}  // namespace game
