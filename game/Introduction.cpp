// The introduction pages: texts, rows and colours of the first page, the explanation and the rules.
#include "game/Introduction.h"

#include <string_view>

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

constexpr std::string_view kQuestionLines[] = {
    " Hai mai  provato a  mantenere in piedi",
    " un lungo  bastone sostenendolo  con un",
    " dito per il suo estremo inferiore ?   ",
};
constexpr std::string_view kWarningLines[] = {
    " Se ci hai provato  e non  hai ottenuto",    " buoni  risultati  allora questo  gioco",
    " non \x8A fatto per te.Infatti dovrai cer-", " care di mantenere  in piedi un sistema",
    " molto pi\x97 complesso.                  ",
};
constexpr std::string_view kHereItIs = " Eccolo:                               ";

constexpr std::string_view kExplanationTop[] = {
    "Il sistema che  hai appena vi-", "sto,il cosiddetto pendolo dop-",    "pio rovesciato, \x82 rappresenta-",
    "to  schematicamente  qui a de-", "stra.  Esso \x82 costituito da un", "carrello (C) di massa 1 chilo,",
};
constexpr std::string_view kExplanationRow7 = "cui sono  collegate due aste 1";
constexpr std::string_view kExplanationRow8 = "e 2 lunghe  1 metro  e recanti";
constexpr std::string_view kExplanationRow9 = "al vertice due sfere (S1 e S2)";
constexpr std::string_view kExplanationBottom[] = {
    "di massa 1 chilo ciascuna.    ",    "Inizialmente le  due aste sono", "ferme  e  inclinate  di 5 e -5",
    "gradi rispetto alla verticale.",    "La teoria,  verificata  speri-", "mentalmente per la prima volta",
    "nel 1972, afferma che \x8A possi-", "bile  riportare le aste in po-", "sizione  verticale  applicando",
    "al carrello una forza orizzon-",    "tale  opportunamente  variante", "nel tempo.                    ",
    "Questo  \x8A  quello  che  dovrai", "cercare di fare.              ",
};

constexpr std::string_view kRulesTitle = "      ORA E' IL MOMENTO DI GIOCARE     ";
constexpr std::string_view kRulesForce[] = {
    "Ogni  cinque  centesimi  di secondo  il", "tempo si arrester\x85, e tu dovrai fissare",
    "il valore  della forza  (positiva verso", "destra)  da applicare al carrello per i",
    "prossimi cinque centesimi di secondo.  ",
};
constexpr std::string_view kRulesEnd[] = {
    "Se il carrello uscir\x85 dalla guida (lun-",
    "ga un metro e sessanta)o una delle mas-",
    "se toccher\x85 terra, il gioco si arreste-",
    "r\x85 e ti verr\x85 assegnato un punteggio.  ",
};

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

template <std::size_t N>
void PrintLines(pc::Pc& pc, const std::string_view (&lines)[N]) {
  for (std::string_view line : lines) pc.PrintLine(line);
}

// Prints a label in yellow over its own letters of the text, then goes back to cyan.
void PickOut(pc::Pc& pc, int row, int column, std::string_view label) {
  pc.SetTextColours(kYellow, kBlack, 0);
  PrintAt(pc, row, column, label);
  pc.SetTextColours(kCyan, kBlack, 0);
}

}  // namespace

void ShowIntroduction(pc::Pc& pc, core::SimulationRecord& record) {
  StartTextPage(pc, kCyan);
  pc.Locate(5, 1);
  PrintLines(pc, kQuestionLines);
  pc.Locate(9, 1);
  PrintLines(pc, kWarningLines);
  pc.Locate(15, 1, pc::Cursor::Hidden);
  pc.PrintLine(kHereItIs);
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
  // The lines are 30 characters wide and leave the schematic in columns 33 to 40 alone.
  pc.SetTextColours(kCyan, kBlack, 0);
  pc.Locate(1, 1);
  PrintLines(pc, kExplanationTop);
  PickOut(pc, 6, 11, "C");
  pc.Locate(7, 1);
  pc.PrintLine(kExplanationRow7);
  PickOut(pc, 7, 30, "1");
  pc.Locate(8, 1);
  pc.PrintLine(kExplanationRow8);
  PickOut(pc, 8, 3, "2");
  pc.Locate(9, 1);
  pc.PrintLine(kExplanationRow9);
  pc.SetTextColours(kYellow, kBlack, 0);
  PrintAt(pc, 9, 23, "S1");
  PrintAt(pc, 9, 28, "S2");
  pc.SetTextColours(kCyan, kBlack, 0);
  pc.Locate(10, 1);
  PrintLines(pc, kExplanationBottom);
  PageWait(pc);
}

void ShowRules(pc::Pc& pc) {
  StartTextPage(pc, kLightRed);
  pc.Locate(1, 1);
  pc.PrintLine(kRulesTitle);
  pc.Locate(4, 1);
  pc.SetTextColours(kCyan, kBlack, 0);
  PrintLines(pc, kRulesForce);
  pc.Locate(11, 1);
  PrintLines(pc, kRulesEnd);
}

}  // namespace game
