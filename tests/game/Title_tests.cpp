// The title box and the title picture with its credit line, on screen memory.
#include <gtest/gtest.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Game.h"
#include "game/Title.h"
#include "tests/support/TempFolder.h"
#include "texts/Texts.h"

namespace game {
namespace {

using testing_support::TempFolder;

// Tests drawing code by running it on a headless machine and reading back characters, attributes,
// colours and cursor from the screen. Each test builds its own machine, whose members are declared
// in dependency order: the file store needs the folder's path, the pc needs frontend and store,
// and the game needs the pc. The constructor body opens the frontend last, before a test draws.
struct Machine {
  Machine() {
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
  }
  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{folder.path()};
  pc::Pc pc{frontend, pcFiles};
  Game game{pc};
};

// Both column ends are included and count from 1, so 9 to 31 gives 23 characters: two edges and 21
// cells between.
std::string Row(const pc::Screen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) text += static_cast<char>(screen.CharAt(row, column));
  return text;
}

TEST(ShowTitleBox, FramesTheTitleInLightGreenAboveTheSubtitle) {
  Machine m;
  // Starts from a width and colours unlike those expected below, so the checks pass only if
  // ShowTitleBox sets its own.
  m.pc.SetWidth(80);
  m.pc.SetTextColours(3, 5, 2);
  ShowTitleBox(m.pc);
  const pc::Screen& s = m.pc.screen();
  ASSERT_EQ(s.columns(), 40);
  const std::string across(21, '\xCD');
  const std::string blank(21, ' ');
  EXPECT_EQ(Row(s, 7, 9, 31), "\xD5" + across + "\xB8");
  EXPECT_EQ(Row(s, 8, 9, 31), "\xB3" + blank + "\xB3");
  EXPECT_EQ(Row(s, 9, 9, 31), "\xB3    IL PALINDRETO    \xB3");
  EXPECT_EQ(Row(s, 10, 9, 31), "\xB3" + blank + "\xB3");
  EXPECT_EQ(Row(s, 11, 9, 31), "\xD4" + across + "\xBE");
  EXPECT_EQ(Row(s, 17, 5, 35), "       TEORIA DEI SISTEMI      ");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 40; ++column) {
      const bool box = row >= 7 && row <= 11 && column >= 9 && column <= 31;
      const bool subtitle = row == 17 && column >= 5 && column <= 35;
      if (!box && !subtitle) {
        ASSERT_EQ(s.CharAt(row, column), ' ') << row << "," << column;
      }
      // The attribute holds the background in its high four bits and the foreground in the low:
      // 0x0A is light green on black, 0x0F white on black, blank cells included.
      ASSERT_EQ(s.AttributeAt(row, column), box ? 0x0A : 0x0F) << row << "," << column;
    }
  }
  EXPECT_EQ(s.foreground(), 15);
  EXPECT_EQ(s.background(), 0);
  EXPECT_EQ(s.border(), 0);
  EXPECT_TRUE(s.cursorHidden());
}

TEST(ShowTitlePicture, ShowsThePictureWithTheCreditLineOverRowTwentyFour) {
  const std::string_view kCreditLine = texts::Text(texts::Msg::TitleCredit);
  Machine m;
  // Words are stored low byte first: A0 0F is 0x0FA0, or 4000, two bytes for each of 2000 cells. A
  // character list keeps the zero bytes, where a string literal would end.
  std::string file = {'\xFD', 0, '\xB8', '\x10', 0, '\xA0', '\x0F'};  // header offset 16, 4000 bytes
  for (int cell = 0; cell < 2000; ++cell) {
    // Characters repeat on every row, since 80 is a multiple of 5; the attributes, with a cycle of
    // 128, tell neighbouring rows apart.
    file += static_cast<char>(0xB0 + cell % 5);
    file += static_cast<char>(cell % 128);
  }
  m.folder.Write("disgioco", file);
  ShowTitleBox(m.pc);
  ShowTitlePicture(m.pc);
  const pc::Screen& s = m.pc.screen();
  ASSERT_EQ(s.columns(), 80);
  const int creditEnd = 53 + static_cast<int>(kCreditLine.size()) - 1;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Cells count from 0 along the rows: row 24, column 53 is 23 * 80 + 52 = 1892.
      const int cell = (row - 1) * 80 + column - 1;
      if (row == 24 && column >= 53 && column <= creditEnd) {
        ASSERT_EQ(s.CharAt(row, column), static_cast<std::uint8_t>(kCreditLine[column - 53]));
        ASSERT_EQ(s.AttributeAt(row, column), 0x70);
      } else {
        // Loaded at offset 0, whatever the header says.
        ASSERT_EQ(s.CharAt(row, column), 0xB0 + cell % 5) << row << "," << column;
        ASSERT_EQ(s.AttributeAt(row, column), cell % 128) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(s.foreground(), 0);
  EXPECT_EQ(s.background(), 7);
  EXPECT_TRUE(s.cursorHidden());
  EXPECT_EQ(s.cursorRow(), 24);  // no line end: nothing scrolled
}

}  // namespace
}  // namespace game
