// The explanation page with its schematic and the rules page, on screen memory.
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "game/Introduction.h"
#include "tests/support/GameMachine.h"

namespace game {
namespace {

using testing_support::GameMachine;

// Colour numbers as they stand in the low four bits of a text attribute. On a black background the
// whole attribute byte equals the number.
constexpr int kCyan = 3, kLightGreen = 10, kLightRed = 12, kYellow = 14;

// The schematic in columns 33 to 40 of rows 5 to 19; upper-case letters and digits are the
// yellow labels, everything else light green.
constexpr const char* kSchematic[] = {
    "  S2  o ",   // 5
    "     /  ",   // 6
    "    /   ",   // 7
    "  2/    ",   // 8
    "  /     ",   // 9
    " /      ",   // 10
    "o  S1   ",   // 11
    " \\      ",  // 12
    "  \\     ",  // 13
    "   \\1   ",  // 14
    "    \\   ",  // 15
    "     \\  ",  // 16
    "  C   o ",   // 17
    "     / \\",  // 18
    "     ooo",   // 19
};

// Checks the schematic's characters and colours on the screen.
void ExpectSchematic(const GameMachine& m) {
  // Row 5 is entry 0 and column 33 is character 0, so row 19 reads entry 14 and column 40 its
  // character 7. A doubled backslash in the table is one character on the screen; each entry must
  // come to 8 characters to equal the text read there.
  for (int row = 5; row <= 19; ++row) {
    EXPECT_EQ(m.TextAt(row, 33, 8), kSchematic[row - 5]) << "row " << row;
    for (int column = 33; column <= 40; ++column) {
      const char c = kSchematic[row - 5][column - 33];
      // The text comparison above already covers the blanks, and a blank shows no foreground
      // colour.
      if (c == ' ') continue;
      const bool label = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      EXPECT_EQ(m.ForegroundAt(row, column), label ? kYellow : kLightGreen) << row << "," << column;
      EXPECT_EQ(m.BackgroundAt(row, column), 0);
    }
  }
  // These are the rows above and below the drawing. Starting at column 31 also catches explanation
  // text that runs past its 30 columns there.
  for (int row : {1, 2, 3, 4, 20, 21, 22, 23, 24, 25}) EXPECT_EQ(m.TextAt(row, 31, 10), std::string(10, ' ')) << row;
}

TEST(ShowIntroduction, AsksTheQuestionShowsTheDemoFallAndWaitsForAKeyTypedAfterIt) {
  // Keys typed while the pendulum falls do not answer the wait after the fall.
  GameMachine m("k\n@+100 zz\nk\n");
  // Row 25 is among the rows that must be blank below, so the function key line has to be off
  // before the page is drawn.
  m.pc.FunctionKeyLineOff();
  app::SetInitialModelState(m.game.record);
  ShowIntroduction(m.pc, m.game.record);

  // Each of the three script lines leaves one snapshot: the first k at the question, zz during the
  // fall, the last k at the wait after it.
  const auto& shots = m.frontend.typed;
  ASSERT_EQ(shots.size(), 3u);
  const pc::Screen& page = shots[0].screen;
  ASSERT_EQ(page.mode(), pc::ScreenMode::Text);
  EXPECT_EQ(page.columns(), 40);
  struct Row {
    int row;
    const char* text;
  };
  const Row rows[] = {
      {5, " Hai mai  provato a  mantenere in piedi"},  {6, " un lungo  bastone sostenendolo  con un"},
      {7, " dito per il suo estremo inferiore ?   "},  {9, " Se ci hai provato  e non  hai ottenuto"},
      {10, " buoni  risultati  allora questo  gioco"}, {11, " non \x8A fatto per te.Infatti dovrai cer-"},
      {12, " care di mantenere  in piedi un sistema"}, {13, " molto pi\x97 complesso.                  "},
      {15, " Eccolo:                               "},
  };
  // The index of the first table row not yet met, so the table must stay in ascending order. Row 8
  // is not in it: the index stays at 3, the entry for row 9, and row 8 must be blank.
  std::size_t next = 0;
  for (int row = 1; row <= 25; ++row) {
    const bool printed = next < std::size(rows) && rows[next].row == row;
    // The table's texts have 39 characters; the added blank fills column 40.
    EXPECT_EQ(testing_support::TextOf(page, row, 1, 40),
              printed ? std::string(rows[next].text) + " " : std::string(40, ' '))
        << "row " << row;
    for (int column = 1; printed && column <= 39; ++column) {
      // Comparing the whole attribute with 3 checks the black background as well as the cyan
      // foreground.
      EXPECT_EQ(page.AttributeAt(row, column), kCyan) << row << "," << column;
    }
    if (printed) ++next;
  }
  EXPECT_TRUE(page.cursorHidden());
  // The last text is on row 15, so the cursor rests at the start of the next row's output.
  EXPECT_EQ(page.cursorRow(), 16);

  // The fall was a Demo run with no feedback; the last picture stays for the wait after it.
  EXPECT_EQ(shots[1].screen.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(shots[2].screen.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(m.game.record.stabilisedFlag, 0);
  EXPECT_EQ(m.game.record.runMode, core::RunMode::Game);
  // Had zz answered the wait after the fall, the call would have returned with the last k still to
  // be typed.
  EXPECT_TRUE(m.ScriptUsedUp());
}

TEST(DrawSchematic, DrawsThePendulumInCharactersWithYellowLabels) {
  GameMachine m;
  // Starting in graphics mode means the text mode checked below must come from DrawSchematic
  // itself.
  m.pc.SelectGraphicsScreen();
  DrawSchematic(m.pc);
  EXPECT_EQ(m.pc.screen().mode(), pc::ScreenMode::Text);
  EXPECT_EQ(m.pc.screen().columns(), 40);
  // Columns 1 to 32 here and 33 to 40 in ExpectSchematic together cover the full width of the
  // schematic's rows.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(m.TextAt(row, 1, 32), std::string(32, ' ')) << row;
  }
  ExpectSchematic(m);
  EXPECT_EQ(m.pc.screen().foreground(), kYellow);
  EXPECT_EQ(m.pc.screen().background(), 0);
}

TEST(ExplanationPage, PrintsThirtyColumnsBesideTheSchematicWithTheLabelsOverTheirLetters) {
  GameMachine m("x");
  m.pc.FunctionKeyLineOff();
  ExplanationPage(m.pc);
  // One entry per row, 23 in all, each 30 characters wide. A hex escape takes in every hex digit
  // after it, so a text changed to have one of a to f or a digit right after the escape must be
  // split into two literals.
  const char* text[] = {
      "Il sistema che  hai appena vi-",    "sto,il cosiddetto pendolo dop-",    "pio rovesciato, \x82 rappresenta-",
      "to  schematicamente  qui a de-",    "stra.  Esso \x82 costituito da un", "carrello (C) di massa 1 chilo,",
      "cui sono  collegate due aste 1",    "e 2 lunghe  1 metro  e recanti",    "al vertice due sfere (S1 e S2)",
      "di massa 1 chilo ciascuna.    ",    "Inizialmente le  due aste sono",    "ferme  e  inclinate  di 5 e -5",
      "gradi rispetto alla verticale.",    "La teoria,  verificata  speri-",    "mentalmente per la prima volta",
      "nel 1972, afferma che \x8A possi-", "bile  riportare le aste in po-",    "sizione  verticale  applicando",
      "al carrello una forza orizzon-",    "tale  opportunamente  variante",    "nel tempo.                    ",
      "Questo  \x8A  quello  che  dovrai", "cercare di fare.              ",
  };
  // The yellow labels: row, first column, letters.
  struct Label {
    int row, column;
    const char* letters;
  };
  // Each label must sit on the same letters in the text: in row 6, "carrello (C)" has its C at
  // column 11. If a line is reworded, its label position moves with it.
  const Label labels[] = {{6, 11, "C"}, {7, 30, "1"}, {8, 3, "2"}, {9, 23, "S1"}, {9, 28, "S2"}};
  for (int row = 1; row <= 23; ++row) {
    // This reads the screen after the labels are drawn, so a label in the wrong column also shows
    // up as a spoilt word.
    EXPECT_EQ(m.TextAt(row, 1, 30), text[row - 1]) << "row " << row;
    for (int column = 1; column <= 30; ++column) {
      int colour = kCyan;
      for (const Label& l : labels) {
        const int length = static_cast<int>(std::string(l.letters).size());
        // The range excludes its end: S1 at column 23 has length 2 and covers columns 23 and 24,
        // while the bracket at 22 stays cyan.
        if (row == l.row && column >= l.column && column < l.column + length) colour = kYellow;
      }
      EXPECT_EQ(m.ForegroundAt(row, column), colour) << row << "," << column;
    }
  }
  ExpectSchematic(m);
  EXPECT_EQ(m.pc.screen().cursorRow(), 24);
  EXPECT_TRUE(m.ScriptUsedUp());
}

TEST(ExplanationPage, KeysTypedBeforeItsWaitDoNotAnswerIt) {
  // Both a and b are typed before the wait and must be dropped by its flush, leaving z to answer
  // it.
  GameMachine m("@0 ab\nz");
  ExplanationPage(m.pc);
  // Had the wait not been flushed, "a" would have answered it and "b" would still wait.
  EXPECT_TRUE(m.ScriptUsedUp());
}

TEST(ShowRules, PrintsTheRulesOnRowsOneToFourteenAndReturnsAtOnce) {
  GameMachine m;  // no keys: a wait would end the program
  m.pc.FunctionKeyLineOff();
  m.pc.SelectGraphicsScreen();
  ShowRules(m.pc);
  struct Row {
    int row;
    const char* text;
    int colour;
  };
  const Row rows[] = {
      {1, "      ORA E' IL MOMENTO DI GIOCARE     ", kLightRed},
      {4, "Ogni  cinque  centesimi  di secondo  il", kCyan},
      {5, "tempo si arrester\x85, e tu dovrai fissare", kCyan},
      {6, "il valore  della forza  (positiva verso", kCyan},
      {7, "destra)  da applicare al carrello per i", kCyan},
      {8, "prossimi cinque centesimi di secondo.  ", kCyan},
      {11, "Se il carrello uscir\x85 dalla guida (lun-", kCyan},
      {12, "ga un metro e sessanta)o una delle mas-", kCyan},
      {13, "se toccher\x85 terra, il gioco si arreste-", kCyan},
      {14, "r\x85 e ti verr\x85 assegnato un punteggio.  ", kCyan},
  };
  const std::string blankRow(40, ' ');
  int next = 0;
  for (int row = 1; row <= 25; ++row) {
    // The 10 is the number of table entries and must change with the table. After row 14 the index
    // reaches 10, which keeps the lookup inside the array and makes rows 15 to 25 count as blank.
    if (next < 10 && rows[next].row == row) {
      EXPECT_EQ(m.TextAt(row, 1, 39), rows[next].text) << row;
      EXPECT_EQ(m.TextAt(row, 40, 1), " ") << row;
      for (int column = 1; column <= 39; ++column) EXPECT_EQ(m.ForegroundAt(row, column), rows[next].colour);
      ++next;
    } else {
      EXPECT_EQ(m.TextAt(row, 1, 40), blankRow) << row;
    }
  }
  EXPECT_EQ(m.pc.screen().mode(), pc::ScreenMode::Text);
  EXPECT_EQ(m.pc.screen().columns(), 40);
  EXPECT_EQ(m.pc.screen().cursorRow(), 15);
  // The title is light red, but the cyan of the later rows is what stays in force for whatever
  // prints next.
  EXPECT_EQ(m.pc.screen().foreground(), kCyan);
}

}  // namespace
}  // namespace game
