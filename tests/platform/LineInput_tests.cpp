// Line input: the prompt as given, echo and Backspace, Enter, the length limit, keys it ignores,
// a screen that never scrolls, and the cursor shown only while a line is typed.
#include <gtest/gtest.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"

namespace pc {
namespace {

// Notes whether the cursor was hidden at any poll of the keyboard.
class CursorWatch : public headless::HeadlessFrontend {
 public:
  void PumpKeys(const Screen& screen, Keyboard& keyboard) override {
    if (screen.cursorHidden()) hiddenAtAPoll = true;
    HeadlessFrontend::PumpKeys(screen, keyboard);
  }
  bool hiddenAtAPoll = false;
};

struct Machine {
  explicit Machine(const std::string& script) {
    headless::Options options;
    std::string error;
    auto lines = headless::ParseKeyScript(script, &error);
    EXPECT_TRUE(lines) << error;
    options.script = lines.value_or(std::vector<headless::ScriptLine>{});
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    pc.SetWidth(40);
  }
  std::string Row(int row, int from = 1, int to = 40) const {
    std::string text;
    for (int column = from; column <= to; ++column) text += static_cast<char>(pc.screen().CharAt(row, column));
    return text;
  }
  CursorWatch frontend;
  pc::posix::PosixFileStore pcFiles{};
  Pc pc{frontend, pcFiles};
};

TEST(LineInput, PrintsThePromptAsGivenAndEchoesTheLine) {
  Machine m("Si{Enter}");
  m.pc.Locate(10, 8);
  EXPECT_EQ(m.pc.LineInput("Giochi ancora     ?(S/N)"), "Si");
  EXPECT_EQ(m.Row(10, 8, 34), "Giochi ancora     ?(S/N)Si ");
  EXPECT_EQ(m.pc.screen().cursorRow(), 10);
  EXPECT_EQ(m.pc.screen().cursorColumn(), 34);
}

TEST(LineInput, TakesTheLineAsTyped) {
  struct LineCase {
    const char* keys;
    const char* line;
    const char* shown;  // columns 3 to 10 of the row
  };
  const LineCase cases[] = {
      {"{Enter}", "", "        "},
      {"S{Enter}", "S", "S       "},
      {" a,b {Enter}", " a,b ", " a,b    "},
      {"abc{Backspace}{Backspace}x{Enter}", "ax", "ax      "},
      {"{Backspace}{Backspace}n{Enter}", "n", "n       "},
      {"ab{Backspace}{Backspace}{Backspace}s{Enter}", "s", "s       "},
      {"{Left}{F1}{Up}{Del}{Esc}{Tab}q{Enter}", "q", "q       "},
      {"\xC3\xA8{Enter}", "\x8A", "\x8A       "},
  };
  for (const LineCase& c : cases) {
    Machine m(c.keys);
    m.pc.Locate(5, 1);
    EXPECT_EQ(m.pc.LineInput("?:"), c.line) << c.keys;
    EXPECT_EQ(m.Row(5, 1, 2), "?:") << c.keys;
    EXPECT_EQ(m.Row(5, 3, 10), c.shown) << c.keys;
  }
}

TEST(LineInput, TakesAtMost255CharactersAndGoesOnAtTheStartOfTheNextRow) {
  Machine m(std::string(300, 'x') + "{Backspace}yz{Enter}");
  m.pc.Locate(1, 1);
  m.pc.Print("top");
  m.pc.Locate(10, 8);
  const std::string line = m.pc.LineInput("Un altro giocatore?(S/N)");
  EXPECT_EQ(line, std::string(254, 'x') + "y");
  // 24 + 255 cells from row 10, column 8: the line ends at row 17, column 6.
  EXPECT_EQ(m.Row(11), std::string(40, 'x'));
  EXPECT_EQ(m.Row(17, 1, 7), "xxxxxy ");
  EXPECT_EQ(m.Row(1, 1, 3), "top");
}

// The line is what the screen shows; a caller that must not take a line cut short learns that
// keys were left out, and how long a line could be.
TEST(LineInput, SaysWhenKeysWereLeftOutForWantOfRoom) {
  struct Case {
    std::string keys;
    int row, column;
    std::size_t most;
    bool leftOut;
  };
  const Case cases[] = {
      {std::string(300, 'x') + "{Backspace}yz{Enter}", 10, 8, 255, true},
      {std::string(255, 'x') + "{Enter}", 10, 8, 255, false},
      {std::string(9, 'k') + "{Enter}", 25, 30, 9, false},
      {std::string(10, 'k') + "{Enter}", 25, 30, 9, true},
      {std::string(10, 'k') + "{Backspace}{Enter}", 25, 30, 9, true},
      {"{F1}{Left}ab{Enter}", 25, 30, 9, false},
  };
  for (const Case& c : cases) {
    Machine m(c.keys);
    m.pc.Locate(c.row, c.column);
    LineRoom room;
    room.keysLeftOut = !c.leftOut;
    const std::string line = m.pc.LineInput("ab", &room);
    EXPECT_EQ(room.mostBytes, c.most) << c.keys;
    EXPECT_EQ(room.keysLeftOut, c.leftOut) << c.keys;
    EXPECT_LE(line.size(), c.most) << c.keys;
  }
}

TEST(LineInput, BackspaceGoesBackOverTheRowEnd) {
  Machine m("abc{Backspace}{Backspace}{Backspace}z{Enter}");
  m.pc.Locate(3, 37);
  EXPECT_EQ(m.pc.LineInput("1234"), "z");
  EXPECT_EQ(m.Row(3, 37, 40), "1234");
  EXPECT_EQ(m.Row(4, 1, 3), "z  ");
}

TEST(LineInput, NeverScrollsTheScreenAtTheBottom) {
  Machine m(std::string(20, 'k') + "{Enter}");
  m.pc.Locate(1, 1);
  m.pc.Print("top");
  m.pc.Locate(25, 30);
  // The prompt takes columns 30 and 31 of the last row; nine characters fit after it.
  EXPECT_EQ(m.pc.LineInput("ab"), std::string(9, 'k'));
  EXPECT_EQ(m.Row(25, 29, 40), " abkkkkkkkkk");
  EXPECT_EQ(m.Row(1, 1, 3), "top");
}

TEST(LineInput, APromptPastTheLastCellIsCutAndTakesNoCharacters) {
  Machine m("abc{Enter}");
  m.pc.Locate(1, 1);
  m.pc.Print("top");
  m.pc.Locate(25, 38);
  EXPECT_EQ(m.pc.LineInput("Riinizializzo"), "");
  EXPECT_EQ(m.Row(25, 38, 40), "Rii");
  EXPECT_EQ(m.Row(24, 1, 40), std::string(40, ' '));
  EXPECT_EQ(m.Row(1, 1, 3), "top");
}

TEST(LineInput, ShowsTheCursorWhileReadingAndRestoresItsHiddenFlag) {
  for (const bool hidden : {true, false}) {
    Machine m("a{Enter}");
    m.pc.Locate(2, 2, hidden ? Cursor::Hidden : Cursor::Shown);
    m.pc.LineInput("?");
    EXPECT_FALSE(m.frontend.hiddenAtAPoll);
    EXPECT_EQ(m.pc.screen().cursorHidden(), hidden);
  }
}

TEST(LineInput, RestoresTheCursorWhenTheProgramEndsDuringTheInput) {
  Machine m("ab");  // the keys run out before Enter: the headless runner ends the program
  m.pc.Locate(2, 2, Cursor::Hidden);
  EXPECT_THROW(m.pc.LineInput("?"), ProgramEnd);
  EXPECT_TRUE(m.pc.screen().cursorHidden());
}

}  // namespace
}  // namespace pc
