// Sprite files: the ways values may be written, the count read, and every kind of bad file.
#include <gtest/gtest.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Resources.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::TempFolder;

// Runs the sprite reader against real files in a temporary folder, through a PC built on the
// headless frontend. Each test writes text files, calls ReadSpriteFile or LoadSprites, then
// compares the 16-bit values that come out or the text of the PlatformError thrown. The members
// depend on their order: the folder must exist before the file store takes its path, and the
// frontend and store before the PC that refers to them.
struct Machine {
  Machine() {
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
  }
  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{folder.path()};
  pc::Pc pc{frontend, pcFiles};
};

TEST(ReadSpriteFile, ReadsExactlyCountValuesHoweverTheyAreSeparated) {
  struct GoodCase {
    const char* what;
    const char* text;
  };
  // Five values to read: 8 (width), 2 (height), then -86, 32767, -32768.
  const GoodCase cases[] = {
      {"one value a line", "8\n2\n-86\n32767\n-32768\n"},
      {"comma-separated lines", "8,2,-86\n32767,-32768\n"},
      {"blanks, tabs and CR LF", "  8 2\t-86\r\n 32767 , -32768"},
      {"more values than read", "8,2,-86,32767,-32768,1,2,3\n4\n"},
      {"blank lines before values", "\n\n8\n\n2\n-86\n32767\n-32768"},
      {"a plus sign", "+8,+2,-86,32767,-32768"},
      {"rubbish after the values", "8,2,-86,32767,-32768\nnot a number at all"},
  };
  for (const GoodCase& c : cases) {
    Machine m;
    m.folder.Write("SPRITE", c.text);
    pc::SpriteImage image;
    // The count of 5 sets the result, not the length of the file: the image starts empty and ends
    // with six elements, even when the text holds nine values.
    ReadSpriteFile(m.pc, "SPRITE", image, 5);
    // The element after those read stays 0; a negative value is its 16-bit pattern.
    EXPECT_EQ(image, (pc::SpriteImage{8, 2, -86, 32767, -32768, 0})) << c.what;
    // -86 is 0xFFAA in 16 bits, so the low byte is 0xAA and the high byte 0xFF.
    EXPECT_EQ(static_cast<std::uint16_t>(image[2]) & 0xFF, 0xAA) << c.what;
    EXPECT_EQ(static_cast<std::uint16_t>(image[2]) >> 8, 0xFF) << c.what;
  }
}

TEST(ReadSpriteFile, ABadFileIsAnErrorNamingItAndLeavesTheImage) {
  struct BadCase {
    const char* what;
    const char* text;  // nullptr: no file
    const char* message;
  };
  // Each message is only a fragment to look for. The word case expects the line number instead of
  // the item, as abc stands alone on the third line.
  const BadCase cases[] = {
      {"a missing file", nullptr, "non esiste"},
      {"an empty file", "", "finisce prima del previsto"},
      {"too few values", "1,2,3,4\n", "finisce prima del previsto"},
      {"a value above 32767", "1,2,32768,4,5", "\"32768\" non è un intero"},
      {"a value below -32768", "1,2,-32769,4,5", "\"-32769\" non è un intero"},
      {"a fraction", "1,2,3.5,4,5", "\"3.5\" non è un intero"},
      {"a word", "1\n2\nabc\n4\n5", "riga 3"},
      {"an empty item", "1,,3,4,5", "\"\" non è un intero"},
      {"a lone sign", "1,2,-,4,5", "\"-\" non è un intero"},
  };
  for (const BadCase& c : cases) {
    Machine m;
    if (c.text != nullptr) m.folder.Write("BAN3", c.text);
    // Recognisable old contents: in "1,2,32768,4,5" two good values come before the bad one, and
    // even these must not reach the image.
    pc::SpriteImage image = {7, 7, 7};
    // Stays empty if nothing is thrown, so both searches below then fail.
    std::string message;
    try {
      ReadSpriteFile(m.pc, "BAN3", image, 5);
    } catch (const pc::PlatformError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find("\"BAN3\""), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(image, (pc::SpriteImage{7, 7, 7})) << c.what;
  }
}

TEST(LoadSprites, ReadsTheSixFlagFramesAndTheThreeFiguresInOrder) {
  Machine m;
  const auto values = [](int first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(first + i) + "\n";
    return text;
  };
  for (int i = 1; i <= 6; ++i) m.folder.Write("BAN" + std::to_string(i), values(i * 1000, 79));
  // 500 values are more than a figure takes: OMPOD1 runs to 10499, yet element 423 must be 10423
  // and element 424 must be 0, not 10424.
  for (int i = 1; i <= 2; ++i) m.folder.Write("OMPOD" + std::to_string(i), values(i * 10000, 500));
  Game game(m.pc);
  // The last figure is missing: every file before it has been read.
  try {
    LoadSprites(game);
    // Unlike FAIL, this doesn't leave the test, so the second load is still checked.
    ADD_FAILURE() << "loads without OMPOD3";
  } catch (const pc::PlatformError& error) {
    EXPECT_EQ(std::string(error.what()), "file \"OMPOD3\": non esiste");
  }
  // Exactly as many values as are read, 30000 to 30423, all within 16 bits.
  m.folder.Write("OMPOD3", values(30000, 424));
  LoadSprites(game);
  for (int i = 1; i <= 6; ++i) {
    // 79 values and the closing 0; a wrong size stops the test before the indexing below.
    ASSERT_EQ(game.flagFrames[i].size(), 80u);
    EXPECT_EQ(game.flagFrames[i][0], i * 1000);
    EXPECT_EQ(game.flagFrames[i][78], i * 1000 + 78);
    EXPECT_EQ(game.flagFrames[i][79], 0);
  }
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(game.podiumFigures[i].size(), 425u);
    EXPECT_EQ(game.podiumFigures[i][423], i * 10000 + 423);
    EXPECT_EQ(game.podiumFigures[i][424], 0);
  }
}

}  // namespace
}  // namespace game
