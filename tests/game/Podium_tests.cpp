// The podium ceremony, the ranking table and the out-of-ranking message, on screen memory and
// in the sound log.
#include <gtest/gtest.h>
#include <sstream>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Podium.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::TempFolder;

// A sprite of width x 1 pixels whose pixels are the given values.
pc::SpriteImage Sprite(const std::vector<int>& pixels) {
  const int width = static_cast<int>(pixels.size());
  std::vector<std::uint8_t> bytes((width + 3) / 4, 0);
  for (int x = 0; x < width; ++x) bytes[x / 4] |= static_cast<std::uint8_t>(pixels[x] << (6 - 2 * (x % 4)));
  if (bytes.size() % 2) bytes.push_back(0);
  pc::SpriteImage image = {static_cast<std::int16_t>(2 * width), 1};
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    image.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  return image;
}

struct Machine {
  explicit Machine(const std::string& script = "") {
    pc::headless::Options options;
    std::string error;
    options.script = pc::headless::ParseKeyScript(script, &error).value();
    options.soundLogPath = (folder / "sound.log").string();
    options.screensFolder = (folder / "screens").string();
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    // Figure n is marked by the pixels 3, n; flag frame n by 1, n / 4, n % 4.
    for (int n = 1; n <= 3; ++n) game.podiumFigures[n] = Sprite({3, n});
    for (int n = 1; n <= 6; ++n) game.flagFrames[n] = Sprite({1, n / 4, n % 4});
    // The podium picture: a pixel of colour 2 under the second pixel of the centre figure.
    std::string podium = {'\xFD', 0, '\xB8', 0, 0, 0, 0x40};
    podium.resize(7 + 16384, 0);
    podium[7 + pc::Screen::PixelByteOffset(222, 84)] = static_cast<char>(2 << 2);
    folder.Write("PODIO", podium);
  }
  std::string Screen(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "screens/%04d.bin", number);
    return folder.Read(name);
  }
  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{folder.path()};
  pc::Pc pc{frontend, pcFiles};
  Game game{pc};
};

int FigureAt(const pc::Screen& s, int x, int y) {
  EXPECT_EQ(s.Pixel(x, y), 3);
  return s.Pixel(x + 1, y);
}

int FlagAt(const pc::Screen& s, int x, int y) {
  EXPECT_EQ(s.Pixel(x, y), 1);
  return s.Pixel(x + 1, y) * 4 + s.Pixel(x + 2, y);
}

TEST(ShowPodium, PutsThePlayersFigureOnTheStepOfThePlace) {
  struct PlaceCase {
    int place;
    int left, centre, right;  // the figure at each corner
  };
  const PlaceCase cases[] = {{1, 1, 2, 3}, {2, 2, 3, 1}, {3, 3, 1, 2}};
  for (const PlaceCase& c : cases) {
    Machine m;
    ShowPodium(m.game, c.place);
    const pc::Screen& s = m.pc.screen();
    EXPECT_EQ(s.mode(), pc::ScreenMode::Graphics);
    EXPECT_EQ(s.graphicsBackground(), 3);
    EXPECT_EQ(s.palette(), 0);
    EXPECT_EQ(FigureAt(s, 185, 92), c.left) << "place " << c.place;
    // The centre figure is put by exclusive-or over the picture's colour 2.
    EXPECT_EQ(s.Pixel(221, 84), 3) << "place " << c.place;
    EXPECT_EQ(s.Pixel(222, 84), c.centre ^ 2) << "place " << c.place;
    EXPECT_EQ(FigureAt(s, 257, 100), c.right) << "place " << c.place;
    // The animation ends on its fourth frame.
    EXPECT_EQ(FlagAt(s, 23, 27), 2);
    EXPECT_EQ(FlagAt(s, 47, 19), 4);
    EXPECT_EQ(FlagAt(s, 71, 35), 2);
  }
}

TEST(ShowPodium, WavesTheFlagsFrameByFrameWhileTheFanfarePlays) {
  // Screens written at 70 ms and every 140 ms after: in the middle of each frame's pause.
  Machine m("@70 a\n@+140 b\n@+140 c\n@+140 d\n@+140 e");
  ShowPodium(m.game, 1);
  // 52 frames with a pause of 400 steps after each: about as long as the fanfare.
  EXPECT_NEAR(m.pc.NowMs(), 52 * 400 * pc::Pc::kCountStepMs, 1e-6);
  const int expected[5][3] = {{1, 5, 3}, {2, 6, 2}, {3, 5, 1}, {2, 4, 2}, {1, 5, 3}};
  for (int i = 0; i < 5; ++i) {
    const std::string memory = m.Screen(i + 1);
    ASSERT_EQ(memory.size(), 16384u);
    pc::Screen shown;
    shown.SelectGraphics();
    std::copy(memory.begin(), memory.end(), shown.memory().begin());
    EXPECT_EQ(FlagAt(shown, 23, 27), expected[i][0]) << "frame " << i + 1;
    EXPECT_EQ(FlagAt(shown, 47, 19), expected[i][1]) << "frame " << i + 1;
    EXPECT_EQ(FlagAt(shown, 71, 35), expected[i][2]) << "frame " << i + 1;
  }
  // The fanfare: 17 notes and 2 rests queued in the background at once, 7.28 s in all.
  m.frontend.Finish(m.pc.screen());
  std::istringstream log(m.folder.Read("sound.log"));
  double start = 0, duration = 0, end = 0;
  int freqHz = 0, notes = 0, rests = 0;
  std::string mode;
  std::vector<int> pitches;
  while (log >> start >> freqHz >> duration >> mode) {
    EXPECT_EQ(mode, "bg");
    if (freqHz == pc::kSilentHz) {
      ++rests;
      end = start + duration;
    } else {
      ++notes;
      pitches.push_back(freqHz);
      end = start + duration / 0.75;  // each note sounds for three quarters of its length
    }
  }
  EXPECT_EQ(notes, 17);
  EXPECT_EQ(rests, 2);
  EXPECT_NEAR(end, 7283.3, 0.5);
  const std::vector<int> melody = {98, 98, 98, 131, 131, 147, 147, 196, 165, 131, 165, 131, 110, 175, 147, 123, 131};
  EXPECT_EQ(pitches, melody);
}

void SetEntry(Game& game, int place, const std::string& name, float points) {
  game.ranking[place].name = name;
  game.ranking[place].points = points;
}

// A row of the table as it should read: each field from its column, blanks elsewhere.
std::string TableRow(const std::string& place, const std::string& mark, const std::string& name,
                     const std::string& points) {
  std::string row(40, ' ');
  row.replace(1, place.size(), place);
  row.replace(6, mark.size(), mark);
  row.replace(15, name.size(), name);
  row.replace(34, points.size(), points);
  return row;
}

std::string Text(const pc::Screen& s, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(s.CharAt(row, column));
  return text;
}

TEST(ShowRanking, AFreshTableAfterOneGameShowsOneEntryAndTwentyPlaces) {
  Machine m("x");
  for (int j = 1; j <= 20; ++j) SetEntry(m.game, j, "       ", 0);
  SetEntry(m.game, 1, "GIULIA", 8765);
  m.pc.SelectGraphicsScreen();
  ShowRanking(m.game, 1);
  const pc::Screen& s = m.pc.screen();
  ASSERT_EQ(s.mode(), pc::ScreenMode::Text);
  ASSERT_EQ(s.columns(), 40);
  EXPECT_EQ(Text(s, 1, 1, 37), "  Complimenti, ottima prestazione !!!");
  EXPECT_EQ(Text(s, 3, 1, 35), "Posizione       Nome          Punti");
  EXPECT_EQ(Text(s, 4, 1, 40), TableRow(" 1 ", "S", "GIULIA", "8765"));
  for (int j = 2; j <= 20; ++j) {
    const std::string number = std::to_string(j);
    EXPECT_EQ(Text(s, j + 3, 1, 40), "  " + number + std::string(38 - number.size(), ' ')) << j;
  }
  // The player's place number in red on green, the rest bright white on blue.
  for (int column = 2; column <= 4; ++column) EXPECT_EQ(s.AttributeAt(4, column), 0x24) << column;
  EXPECT_EQ(s.AttributeAt(4, 16), 0x1F);
  EXPECT_EQ(s.AttributeAt(5, 3), 0x1F);
  EXPECT_EQ(s.border(), 1);
  EXPECT_EQ(s.foreground(), 4);
  EXPECT_EQ(s.background(), 2);
  EXPECT_TRUE(m.pc.keyboard().IsEmpty());  // the key was taken
}

TEST(ShowRanking, MarksPointsAboveFourThousandAndHidesEntriesBelowOne) {
  Machine m("x");
  SetEntry(m.game, 1, "ALBA", 9000);
  SetEntry(m.game, 2, "BRUNO", 4005);
  SetEntry(m.game, 3, "CARLA", 4000);
  SetEntry(m.game, 4, "DINO", 1234.6f);
  SetEntry(m.game, 5, "EVA", 1);
  SetEntry(m.game, 6, "FEDE", 0.5f);
  SetEntry(m.game, 7, "GINO", 10000);
  SetEntry(m.game, 8, "IVO", 16000);
  for (int j = 9; j <= 20; ++j) SetEntry(m.game, j, "       ", 0);
  ShowRanking(m.game, 12);
  const pc::Screen& s = m.pc.screen();
  EXPECT_EQ(Text(s, 4, 1, 40), TableRow(" 1 ", "S", "ALBA", "9000"));
  EXPECT_EQ(Text(s, 5, 1, 40), TableRow(" 2 ", "S", "BRUNO", "4005"));
  EXPECT_EQ(Text(s, 6, 1, 40), TableRow(" 3 ", "", "CARLA", "4000"));
  EXPECT_EQ(Text(s, 7, 1, 40), TableRow(" 4 ", "", "DINO", "1235"));
  EXPECT_EQ(Text(s, 8, 1, 40), TableRow(" 5 ", "", "EVA", "   1"));
  EXPECT_EQ(Text(s, 9, 1, 40), TableRow(" 6 ", "", "", ""));
  // Too wide for its field: the number in full, still on its row.
  EXPECT_EQ(Text(s, 10, 1, 40), TableRow(" 7 ", "S", "GINO", "10000"));
  EXPECT_EQ(Text(s, 11, 1, 40), TableRow(" 8 ", "S", "IVO", "16000"));
  EXPECT_EQ(Text(s, 12, 35, 40), "      ");
  // Place 12 is marked over its two digits.
  for (int column = 2; column <= 5; ++column) EXPECT_EQ(s.AttributeAt(15, column), 0x24) << column;
  EXPECT_EQ(Text(s, 15, 1, 6), "  12  ");
  // Nothing scrolled: the last line end leaves the cursor's row 24 empty.
  EXPECT_EQ(Text(s, 24, 1, 40), std::string(40, ' '));
}

TEST(ShowRanking, AKeyTypedBeforeItEndsTheWaitAtOnce) {
  Machine m;  // no key lines: a wait for a key would end the program
  for (int j = 1; j <= 20; ++j) SetEntry(m.game, j, "A", 100);
  m.pc.keyboard().Type(pc::Key::Character('q'));
  ShowRanking(m.game, 3);
  EXPECT_TRUE(m.pc.keyboard().IsEmpty());
}

TEST(ShowOutOfRanking, FramesTheHundredthsTheRunLasted) {
  struct TimeCase {
    float seconds;
    const char* line;  // row 13 from column 27
  };
  const TimeCase cases[] = {
      {3.45f, "lo 345 centesimi di secondo."},
      {0.05f, "lo   5 centesimi di secondo."},
  };
  for (const TimeCase& c : cases) {
    Machine m("x");
    m.game.record.simulatedTime = c.seconds;
    ShowOutOfRanking(m.game);
    const pc::Screen& s = m.pc.screen();
    ASSERT_EQ(s.columns(), 80);
    EXPECT_EQ(Text(s, 9, 25, 56), "\xC9" + std::string(30, '\xCD') + "\xBB");
    for (int row = 10; row <= 16; ++row) {
      EXPECT_EQ(s.CharAt(row, 25), 0xBA) << row;
      EXPECT_EQ(s.CharAt(row, 56), 0xBA) << row;
    }
    EXPECT_EQ(Text(s, 17, 25, 56), "\xC8" + std::string(30, '\xCD') + "\xBC");
    EXPECT_EQ(Text(s, 11, 26, 55), " Il pendolo \x8A caduto dopo so- ");
    EXPECT_EQ(Text(s, 13, 27, 54), c.line) << c.seconds;
    EXPECT_EQ(Text(s, 15, 26, 55), "     SEI FUORI CLASSIFICA     ");
    EXPECT_EQ(s.CharAt(12, 40), ' ');
    EXPECT_EQ(s.AttributeAt(13, 30), 0x0E);
    EXPECT_EQ(s.AttributeAt(1, 1), 0x0E);
    EXPECT_TRUE(s.cursorHidden());
  }
}

TEST(ShowOutOfRanking, ARunOfTenSecondsOrMoreShowsItsWholeNumberInsideTheFrame) {
  struct TimeCase {
    float seconds;
    const char* line;  // row 13 from column 26, inside the frame
  };
  const TimeCase cases[] = {
      {9.995f, "lo 1000 centesimi di secondo. "},
      {12.34f, "lo 1234 centesimi di secondo. "},
      {160.0f, "lo 16000 centesimi di secondo."},
  };
  for (const TimeCase& c : cases) {
    Machine m("x");
    m.game.record.simulatedTime = c.seconds;
    ShowOutOfRanking(m.game);
    const pc::Screen& s = m.pc.screen();
    EXPECT_EQ(Text(s, 13, 26, 55), c.line) << c.seconds;
    EXPECT_EQ(s.CharAt(13, 25), 0xBA);
    EXPECT_EQ(s.CharAt(13, 56), 0xBA);
  }
}

}  // namespace
}  // namespace game
