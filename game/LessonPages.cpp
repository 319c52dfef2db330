// The lesson's seven pages on the graphics screen: titles, body lines and the drawings on them.
#include "game/LessonPages.h"

#include <cassert>
#include <string_view>

#include "game/Pages.h"

namespace game {
namespace {

// A page's title, centred on row 1, and its body: one block of lines from a row, or two.
struct LessonPage {
  Msg title;
  int firstRow;
  Msg first;
  int secondRow = 0;  // only the notation page has a second block
  Msg second = Msg{};
};

const LessonPage kPages[kLessonPages + 1] = {
    {},
    {Msg::LessonPage1Title, 7, Msg::LessonPage1},
    {Msg::LessonPage2Title, 3, Msg::LessonPage2Top, 6, Msg::LessonPage2},
    {Msg::LessonPage3Title, 5, Msg::LessonPage3},
    {Msg::LessonPage4Title, 3, Msg::LessonPage4},
    {Msg::LessonPage5Title, 3, Msg::LessonPage5},
    {Msg::LessonPage6Title, 5, Msg::LessonPage6},
    {Msg::LessonPage6Title, 5, Msg::LessonPage7},
};

// The drawing macros: tall and short brackets around the matrices, a small superscript 2.
constexpr std::string_view kTallLeftBracket = "C3 L3 D92 R3";
constexpr std::string_view kTallRightBracket = "C3 R3 D92 L3";
constexpr std::string_view kShortLeftBracket = "C3 L3 D19 R3";
constexpr std::string_view kShortRightBracket = "C3 R3 D19 L3";
constexpr std::string_view kSuperscriptTwo = "C3 D1 U1 R3 D1 G3 R3";

// A drawing: its page, the point it starts from and its macro, in the order they are drawn.
struct Drawing {
  int page;
  int x, y;
  std::string_view macro;
};

constexpr Drawing kDrawings[] = {
    {2, 281, 150, kSuperscriptTwo},  // m/sec squared, in the blank of "[m/sec ]" on row 20
    {4, 41, 62, kTallLeftBracket},   // matrix A, rows 9 to 19
    {4, 220, 62, kTallRightBracket},  {4, 276, 62, kTallLeftBracket},  // vector b
    {4, 299, 62, kTallRightBracket},  {5, 41, 62, kTallLeftBracket},   // the reachability matrix K, rows 9 to 19
    {5, 299, 62, kTallRightBracket},  {5, 41, 27, kShortLeftBracket},  // the row of b, Ab, A(Ab) on row 5
    {5, 299, 27, kShortRightBracket},
};

constexpr int kDrawingColour = 3;

void PrintBlock(pc::Pc& pc, int firstRow, Msg block) {
  pc.Locate(firstRow, 1);
  for (std::string_view line : LinesOf(Text(block))) pc.PrintLine(line);
}

}  // namespace

void PrintLessonPage(pc::Pc& pc, int page) {
  assert(page >= 1 && page <= kLessonPages);
  const LessonPage& p = kPages[page];
  const std::string_view title = Text(p.title);
  pc.Locate(1, CentredColumn(title, 40));
  pc.PrintLine(title);
  PrintBlock(pc, p.firstRow, p.first);
  if (p.secondRow != 0) PrintBlock(pc, p.secondRow, p.second);
  // The drawings come after all the text of the page.
  for (const Drawing& d : kDrawings) {
    if (d.page != page) continue;
    // A line from the start point to itself sets that pixel and makes it the last point used.
    pc.Line(d.x, d.y, d.x, d.y, kDrawingColour);
    pc.Draw(d.macro);
  }
}

}  // namespace game
