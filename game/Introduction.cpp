// The introduction pages: texts, rows and colours of the first page, the explanation and the rules.
#include "game/Introduction.h"

#include <string>
#include <string_view>
#include <vector>

#include "game/Pages.h"
#include "game/Run.h"

namespace game {
namespace {

// Text colours of the pages.
using colour::kBlack;
using colour::kCyan;
using colour::kLightGreen;
using colour::kLightRed;
using colour::kYellow;

// A label of the schematic: where it stands and what it reads.
struct Label {
  int row;
  int column;
  std::string_view text;
};
constexpr Label kSchematicLabels[] = {
    {5, 35, "S2"},   // sphere 2, the upper sphere
    {8, 35, "2"},    // rod 2, the upper rod
    {11, 36, "S1"},  // sphere 1, the lower sphere
    {14, 37, "1"},   // rod 1, the lower rod
    {17, 35, "C"},   // the cart
};

// Prints a label in yellow over its own letters of the text, then goes back to cyan.
void PickOut(pc::Pc& pc, int row, int column, std::string_view label) {
  pc.SetTextColours(kYellow, kBlack, 0);
  PrintAt(pc, row, column, label);
  pc.SetTextColours(kCyan, kBlack, 0);
}

// A line of the explanation, from column 1 of its row, and then the schematic's labels in it
// (written between braces) picked out in yellow, each over its own letters.
void PrintExplanationLine(pc::Pc& pc, int row, std::string_view line) {
  std::string shown;
  struct Label {
    int column;
    std::string_view text;
  };
  std::vector<Label> labels;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::size_t close = line[i] == '{' ? line.find('}', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      shown += line[i];
      continue;
    }
    labels.push_back({static_cast<int>(shown.size()) + 1, line.substr(i + 1, close - i - 1)});
    shown += line.substr(i + 1, close - i - 1);
    i = close;
  }
  pc.Locate(row, 1);
  pc.PrintLine(shown);
  for (const Label& label : labels) PickOut(pc, row, label.column, label.text);
}

}  // namespace

void ShowIntroduction(pc::Pc& pc, core::SimulationRecord& record) {
  StartTextPage(pc, kCyan);
  pc.Locate(5, 1);
  PrintLines(pc, Text(Msg::IntroQuestion));
  pc.Locate(9, 1);
  PrintLines(pc, Text(Msg::IntroWarning));
  pc.Locate(15, 1, pc::Cursor::Hidden);
  pc.PrintLine(Text(Msg::IntroHereItIs));
  PageWait(pc);

  // The uncontrolled fall: run mode Demo and no feedback, as the start-up left them.
  RunSimulation(pc, record);
  record.runMode = core::RunMode::Game;
  PageWait(pc);
}

void DrawSchematic(pc::Pc& pc) {
  StartTextPage(pc, kLightGreen);
  PrintAt(pc, 5, 39, "o");                                         // the upper sphere
  for (int i = 1; i <= 5; ++i) PrintAt(pc, 5 + i, 39 - i, "/");    // the upper rod
  PrintAt(pc, 11, 33, "o");                                        // the lower sphere
  for (int i = 1; i <= 5; ++i) PrintAt(pc, 11 + i, 33 + i, "\\");  // the lower rod
  PrintAt(pc, 17, 39, "o");                                        // the joint on the cart
  PrintAt(pc, 18, 38, "/ \\");
  PrintAt(pc, 19, 38, "ooo");  // the cart
  pc.SetTextColours(kYellow, kBlack, 0);
  for (const Label& label : kSchematicLabels) PrintAt(pc, label.row, label.column, label.text);
}

void ExplanationPage(pc::Pc& pc) {
  DrawSchematic(pc);
  // The lines are at most 30 characters wide and leave the schematic in columns 33 to 40 alone.
  pc.SetTextColours(kCyan, kBlack, 0);
  int row = 1;
  for (std::string_view line : LinesOf(Text(Msg::IntroExplanation))) PrintExplanationLine(pc, row++, line);
  PageWait(pc);
}

void ShowRules(pc::Pc& pc) {
  StartTextPage(pc, kLightRed);
  pc.Locate(1, 1);
  pc.PrintLine(Text(Msg::IntroRulesTitle));
  pc.Locate(4, 1);
  pc.SetTextColours(kCyan, kBlack, 0);
  PrintLines(pc, Text(Msg::IntroRulesForce));
  pc.Locate(11, 1);
  PrintLines(pc, Text(Msg::IntroRulesEnd));
}

}  // namespace game
