// "Pendolo diverso dal progetto": the law tried on a pendulum whose masses and lengths are the
// design's times factors, and the map of robustness over two of them.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/ParameterMap.h"
#include "game/Pages.h"
#include "lab/AxisNumbers.h"
#include "lab/Input.h"
#include "lab/Laboratory.h"
#include "lab/Page.h"
#include "lab/RecoveryMapPage.h"
#include "lab/Trial.h"
#include "texts/Texts.h"

namespace lab {
namespace {

using core::lab::PendulumParameter;

constexpr int kIntroRow = 3;    // four rows of explanation
constexpr int kFactorsRow = 8;  // the five factors, a row each
constexpr int kValueColumn = 24;
// The range given to AskNumber for each of the trial's factors and for both ends of a map's axis.
// Its lower end is above zero, so a mass or length scaled within it cannot vanish or change sign.
constexpr Bounds kFactorBounds{0.05, 20};

// The names on the page, in the order of core::lab::kPendulumParameters.
constexpr texts::Msg kFactorNames[] = {texts::Msg::LabFactorLength1, texts::Msg::LabFactorLength2,
                                       texts::Msg::LabFactorCartMass, texts::Msg::LabFactorMass1,
                                       texts::Msg::LabFactorMass2};

// Each row is blanked before its line is written, so a shorter line leaves no tail of an older
// one. The rows used are as many as the text's lines: four from row 3 fill rows 3 to 6, and row 7
// stays free above the factors.
[[gnu::noinline]] void SayRows(pc::Pc& pc, int row, texts::Msg lines) {
  for (std::string_view line : game::LinesOf(texts::Text(lines))) {
    ClearRows(pc, row, row);
    Say(pc, row++, 1, line);
  }
}

// Written again after each answer. The rows are blanked first because a new value can be shorter
// than the old: "x2" printed over "x0.125" would read "x2.125".
[[gnu::noinline]] void ShowFactors(pc::Pc& pc, const core::lab::ParameterFactors& f) {
  ClearRows(pc, kFactorsRow, kFactorsRow + 4);
  // The index picks the row, the name and the parameter together. The same five stands in the rows
  // cleared above, in ChangePendulum's loop and as AskAxis's highest choice, so another parameter
  // has to reach them all.
  for (int i = 0; i < 5; ++i) {
    Say(pc, kFactorsRow + i, 2, texts::Format(texts::Msg::LabFactorTimes, {texts::Text(kFactorNames[i])}));
    Say(pc, kFactorsRow + i, kValueColumn,
        "x" + Short(core::lab::FactorOf(f, core::lab::kPendulumParameters[static_cast<std::size_t>(i)]), 4),
        kValueColour);
  }
}

// --- The map of robustness ---

constexpr int kMapRowsOfCells = kMapRows;
// The frame stands two pixels outside the cells. The pixel between is where the cursor's box runs
// round a cell at the edge: for column 0 its left side is at kMapLeft - 1.
constexpr int kFrameLeft = kMapLeft - 2;
constexpr int kFrameRight = kMapLeft + kMapWidth + 1;
constexpr int kFrameTop = kMapTop - 2;
constexpr int kFrameBottom = kMapTop + kMapHeight + 1;
constexpr int kMarkColour = 0;  // black, on the cells' colours
constexpr int kLineColour = 3;  // white
constexpr int kAcrossNumbersRow = 21;
constexpr int kCaptionRow = 22;
constexpr int kCountsRow = 23;
constexpr int kCellRow = 24;
// Within the unnamed namespace this hides the constant of the same name in lab/Page.h, which has
// the same value. Outside it, in lab, the bare name would be ambiguous.
constexpr int kHintRow = 25;

int CellLeft(int column) { return kMapLeft + column * kCellWidth; }
// Row 0 is the lowest on the screen, so the factor of the vertical axis grows upwards while y
// grows downwards. The last row's top is kMapTop. The count is the page's constant, so a map drawn
// here must have kMapRows rows.
int CellTop(int row) { return kMapTop + (kMapRowsOfCells - 1 - row) * kCellHeight; }

// Short names for the map's captions: "l1", "l2", "M", "m1", "m2".
const char* Symbol(PendulumParameter p) {
  switch (p) {
    case PendulumParameter::Length1:
      return "l1";
    case PendulumParameter::Length2:
      return "l2";
    case PendulumParameter::CartMass:
      return "M";
    case PendulumParameter::Mass1:
      return "m1";
    case PendulumParameter::Mass2:
      // The last case leaves the switch for the return below it. Every path then returns a name,
      // and without a default the compiler can still warn of a parameter that has no case.
      break;
  }
  return "m2";
}

void FillCell(pc::Pc& pc, const core::lab::RunOutcome& o, int column, int row) {
  const int x1 = CellLeft(column), y1 = CellTop(row);
  // Pixel by pixel, because OutcomePixel takes the screen position as well as the outcome: a cell
  // need not be of one colour.
  for (int y = y1; y < y1 + kCellHeight; ++y) {
    for (int x = x1; x < x1 + kCellWidth; ++x) pc.Line(x, y, x, y, OutcomePixel(o, x, y));
  }
}

// The factors at the two ends of each axis and in the middle.
[[gnu::noinline]] void DrawFrame(pc::Pc& pc, const core::lab::ParameterMapSettings& s) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(game::colour::kBlack, 1);
  pc.ClearScreen();
  pc.Locate(1, 1, pc::Cursor::Hidden);
  game::PrintAt(pc, 1, 1, texts::Format(texts::Msg::LabRobustnessFactor, {Symbol(s.down)}));
  const std::string_view model = texts::Text(s.run.model == core::lab::ModelKind::Linear ? texts::Msg::LabMapLinearModel
                                                                                         : texts::Msg::LabMapFullModel);
  // Set against the right edge: a text of 12 characters starts at column 29 and ends at 40.
  game::PrintAt(pc, 1, 40 - static_cast<int>(model.size()) + 1, model);
  pc.Box(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, kLineColour);
  for (const double t : {0.0, 0.5, 1.0}) {
    const std::string across = Short(s.acrossFrom + t * (s.acrossTo - s.acrossFrom), 3);
    // The width less one, so that t = 1 falls on the last pixel of the cells and not on the one
    // after it.
    const int x = kMapLeft + static_cast<int>(std::lround(t * (kMapWidth - 1)));
    pc.Line(x, kFrameBottom + 1, x, kFrameBottom + 2, kLineColour);
    // x / 8 + 1 is the text column that holds the tick; half the number's length is taken off to
    // centre it. At x = 100 the column is 13, and "0.5" takes columns 12 to 14. The clamp keeps a
    // number near either edge within the 40 columns.
    const int column =
        std::clamp(x / 8 + 1 - static_cast<int>(across.size()) / 2, 1, 40 - static_cast<int>(across.size()) + 1);
    game::PrintAt(pc, kAcrossNumbersRow, column, across);
    const std::string down = Short(s.downFrom + t * (s.downTo - s.downFrom), 3);
    const int y = kMapTop + kMapHeight - 1 - static_cast<int>(std::lround(t * (kMapHeight - 1)));
    pc.Line(kFrameLeft - 3, y, kFrameLeft - 1, y, kLineColour);
    // Right-aligned to end at column 6: "0.5" starts at column 4. A number longer than six
    // characters starts at column 1 instead.
    game::PrintAt(pc, y / 8 + 1, std::max(1, 6 - static_cast<int>(down.size()) + 1), down);
  }
  const std::string caption = texts::Format(texts::Msg::LabRobustnessFactor, {Symbol(s.across)});
  game::PrintAt(pc, kCaptionRow, 40 - static_cast<int>(caption.size()) + 1, caption);
  game::PrintAt(pc, kCaptionRow, 1, texts::Text(texts::Msg::LabRobustnessNominal));
}

void DrawNominal(pc::Pc& pc, const core::lab::ParameterMapSettings& s) {
  // With no nominal cell there is no cross. The cross is painted over the cells, so whatever fills
  // cells again has to call this afterwards.
  const auto cell = core::lab::NominalCell(s);
  if (!cell) return;
  const int x = CellLeft(cell->column) + kCellWidth / 2, y = CellTop(cell->row) + kCellHeight / 2;
  pc.Line(x - 3, y, x + 3, y, kMarkColour);
  pc.Line(x, y - 3, x, y + 3, kMarkColour);
}

// The cells of each end, and the share of them stabilised.
[[gnu::noinline]] void DrawCounts(pc::Pc& pc, const core::lab::ParameterMap& map) {
  const core::lab::ParameterMapSettings& s = map.Settings();
  const int cells = s.columns * s.rows;
  const int stabilised = map.StabilisedCount();
  const std::string text =
      texts::Format(texts::Msg::LabRobustnessCounts, {std::to_string(stabilised), std::to_string(cells)});
  game::PrintAt(pc, kCountsRow, 1, std::string(40, ' '));
  game::PrintAt(pc, kCountsRow, 1, text);
}

// Draws the page again from the outcomes the map already holds, with no new row computed. The
// cursor, its cell's text and the hint are left to the caller, which draws them on top.
void DrawWholeMap(pc::Pc& pc, const core::lab::ParameterMap& map) {
  const core::lab::ParameterMapSettings& s = map.Settings();
  DrawFrame(pc, s);
  for (int row = 0; row < s.rows; ++row) {
    for (int column = 0; column < s.columns; ++column) FillCell(pc, map.At(column, row), column, row);
  }
  DrawNominal(pc, s);
  DrawCounts(pc, map);
}

// The cursor: a box round its cell, white; erased by drawing the cells under it again.
void DrawCursor(pc::Pc& pc, const core::lab::MapCell& c) {
  const int left = CellLeft(c.column), top = CellTop(c.row);
  pc.Box(left - 1, top - 1, left + kCellWidth, top + kCellHeight, kLineColour);
}

void EraseCursor(pc::Pc& pc, const core::lab::ParameterMap& map, const core::lab::MapCell& c) {
  const core::lab::ParameterMapSettings& s = map.Settings();
  // The box lies one pixel outside its cell, so the neighbours are filled again too: nine cells
  // inside the map, four at a corner, where the limits cut the range.
  for (int row = std::max(0, c.row - 1); row <= std::min(s.rows - 1, c.row + 1); ++row) {
    for (int column = std::max(0, c.column - 1); column <= std::min(s.columns - 1, c.column + 1); ++column) {
      FillCell(pc, map.At(column, row), column, row);
    }
  }
  // The gap between the cells and the frame, where a cursor at an edge reaches, black again.
  pc.Box(kMapLeft - 1, kMapTop - 1, kMapLeft + kMapWidth, kMapTop + kMapHeight, kMarkColour);
  pc.Box(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, kLineColour);
  // The cells just filled may have covered part of the cross.
  DrawNominal(pc, s);
}

// The cell under the cursor: its two factors and how its run ended.
[[gnu::noinline]] void ShowCell(pc::Pc& pc, const core::lab::ParameterMap& map, const core::lab::MapCell& c) {
  const core::lab::ParameterMapSettings& s = map.Settings();
  const core::lab::RunOutcome& o = map.At(c.column, c.row);
  // An end that is neither stabilised nor fallen is shown as the time limit.
  const std::string_view end = texts::Text(o.end == core::RunEnd::Stabilised ? texts::Msg::LabMapStabilised
                                           : o.end == core::RunEnd::Fallen   ? texts::Msg::LabMapFallen
                                                                             : texts::Msg::LabMapTimeLimit);
  std::string text = std::string(Symbol(s.across)) + " x" + Short(core::lab::ColumnFactor(s, c.column), 3) + " " +
                     Symbol(s.down) + " x" + Short(core::lab::RowFactor(s, c.row), 3) + ": " + std::string(end);
  // At which check, where the row has room for it.
  const std::string at = texts::Format(texts::Msg::LabRobustnessAtCheck, {std::to_string(o.checks)});
  // 28 characters and 12 more fill the row exactly and are joined; with 13 more the check is left
  // out, since the row has 40 columns.
  if (text.size() + at.size() <= 40) text += at;
  game::PrintAt(pc, kCellRow, 1, std::string(40, ' '));
  game::PrintAt(pc, kCellRow, 1, text);
}

// Which parameter an axis changes, and its range.
bool AskAxis(pc::Pc& pc, texts::Msg axis, PendulumParameter& p, double& from, double& to,
             std::optional<PendulumParameter> other) {
  const std::string_view which = texts::Text(axis);
  for (;;) {
    // The choices 1 to 5 stand for the indices 0 to 4. The current parameter is offered as its
    // enumerator's value plus one, which fits only while the enumerators follow the order of
    // kPendulumParameters.
    const auto choice =
        AskChoice(pc, texts::Format(texts::Msg::LabRobustnessAskAxis, {which}), 1, 5, static_cast<int>(p) + 1);
    if (!choice) return false;
    const auto chosen = core::lab::kPendulumParameters[static_cast<std::size_t>(*choice - 1)];
    if (other && chosen == *other) {
      SayMessage(pc, texts::Text(texts::Msg::LabRobustnessSameAxes));
      continue;
    }
    p = chosen;
    break;
  }
  // The first end is kept in low while the second is asked, as often as needed; from and to change
  // only when both are good. The parameter p has already been written by then, so the caller
  // passes a copy it can drop.
  const auto low = AskNumber(pc, texts::Format(texts::Msg::LabRobustnessAskFrom, {which}), from, kFactorBounds);
  if (!low) return false;
  for (;;) {
    const auto high = AskNumber(pc, texts::Format(texts::Msg::LabRobustnessAskTo, {which}), to, kFactorBounds);
    if (!high) return false;
    // Only equal ends are refused. From 2 to 0.5 is accepted, and the numbers under the axis then
    // fall: 2, 1.25, 0.5.
    if (*high == *low) {
      SayMessage(pc, texts::Text(texts::Msg::LabRobustnessEmptyRange));
      continue;
    }
    from = *low;
    to = *high;
    return true;
  }
}

// The map of robustness: the two axes asked, the map computed row by row and drawn.
void ShowParameterMap(pc::Pc& pc, LabState& state, const LabServices& services) {
  // A copy: leaving either axis's questions returns before it is stored, and the settings of the
  // last map remain.
  core::lab::ParameterMapSettings s = state.parameterMap;
  StartPage(pc, texts::Text(texts::Msg::LabRobustnessTitle));
  SayRows(pc, kIntroRow, texts::Msg::LabRobustnessIntro);
  if (!AskAxis(pc, texts::Msg::LabRobustnessAcross, s.across, s.acrossFrom, s.acrossTo, std::nullopt)) return;
  if (!AskAxis(pc, texts::Msg::LabRobustnessDown, s.down, s.downFrom, s.downTo, s.across)) return;
  // The run's options are taken afresh from the laboratory's state for each map, and only then is
  // the start replaced; the other order would lose the replacement.
  s.run = OptionsOf(state);
  s.run.start = core::lab::StartState{};  // the game's start
  s.columns = kMapColumns;
  s.rows = kMapRows;
  // Stored before the computation, so the next visit offers these axes and ranges as its defaults.
  state.parameterMap = s;
  // The other parameters keep the trial's factors; the two of the axes are the map's.
  core::lab::ParameterMap map(s);
  DrawFrame(pc, s);
  game::PrintAt(pc, kHintRow, 1, texts::Text(texts::Msg::LabRobustnessComputing));
  while (!map.Done()) {
    // Read before the computation, the number of rows done is the index of the row about to be
    // computed. Each row is drawn as soon as it is ready, so the map grows from the bottom up.
    const int row = map.RowsDone();
    map.ComputeNextRow();
    for (int column = 0; column < s.columns; ++column) FillCell(pc, map.At(column, row), column, row);
  }
  DrawNominal(pc, s);
  DrawCounts(pc, map);
  // A cell picked with the arrows, from the design's pendulum (or the middle), run again at the
  // true pace with Enter; Esc or M to the menu.
  core::lab::MapCell cursor = core::lab::NominalCell(s).value_or(core::lab::MapCell{s.columns / 2, s.rows / 2});
  const auto hint = [&] {
    game::PrintAt(pc, kHintRow, 1, std::string(40, ' '));
    game::PrintAt(pc, kHintRow, 1, texts::Text(texts::Msg::LabRobustnessHint));
  };
  DrawCursor(pc, cursor);
  ShowCell(pc, map, cursor);
  hint();
  // Keys pressed during the computation, which reads none, are dropped here so that they neither
  // move the cursor nor leave the page.
  pc.FlushKeyboard();
  for (;;) {
    const std::string key = pc.WaitForKey();
    // A key of one character is a plain key; a longer one carries a scan code in its second byte,
    // as the arrows do.
    if (key.size() == 1) {
      if (static_cast<unsigned char>(key[0]) == 27 || IsBack(key)) return;
      if (key[0] == '\r') {
        const std::string left = RunAndShow(pc, state, services, core::lab::CellOptions(s, cursor.column, cursor.row),
                                            texts::Text(texts::Msg::LabMenuOrMap));
        if (IsBack(left)) return;
        // The run has used the screen, so everything is drawn again, the cursor after the cells
        // that would cover it.
        DrawWholeMap(pc, map);
        DrawCursor(pc, cursor);
        ShowCell(pc, map, cursor);
        hint();
        pc.FlushKeyboard();
      }
      continue;
    }
    // Only an empty key gets this far with fewer than two characters; key[1] must not be read from
    // it.
    if (key.size() < 2) continue;
    core::lab::MapCell next = cursor;
    switch (static_cast<std::uint8_t>(key[1])) {
      case pc::scan::kLeft:
        next.column = std::max(0, cursor.column - 1);
        break;
      case pc::scan::kRight:
        next.column = std::min(s.columns - 1, cursor.column + 1);
        break;
      case pc::scan::kUp:
        // Up adds to the row because row 0 is at the bottom.
        next.row = std::min(s.rows - 1, cursor.row + 1);
        break;
      case pc::scan::kDown:
        next.row = std::max(0, cursor.row - 1);
        break;
      default:
        continue;
    }
    if (next == cursor) continue;
    // The old cell must be erased before cursor changes, since EraseCursor fills the cells round
    // the position it is given.
    EraseCursor(pc, map, cursor);
    cursor = next;
    DrawCursor(pc, cursor);
    ShowCell(pc, map, cursor);
  }
}

}  // namespace

void ChangePendulum(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, texts::Text(texts::Msg::LabPendulumTitle));
  SayRows(pc, kIntroRow, texts::Msg::LabPendulumIntro);
  // The answers go into a copy, so leaving at any of the five questions drops them all.
  core::lab::ParameterFactors f = state.trial.factors;
  ShowFactors(pc, f);
  for (int i = 0; i < 5; ++i) {
    const PendulumParameter p = core::lab::kPendulumParameters[static_cast<std::size_t>(i)];
    const auto factor = AskNumber(pc, texts::Format(texts::Msg::LabFactorAsk, {texts::Text(kFactorNames[i])}),
                                  core::lab::FactorOf(f, p), kFactorBounds);
    if (!factor) return;
    // FactorOf gives access to the factor itself, so this assignment changes f, and the rows shown
    // next have the new value.
    core::lab::FactorOf(f, p) = *factor;
    ShowFactors(pc, f);
  }
  // Stored before the next question: leaving there, or answering 0, still keeps the new factors
  // for later trials and maps.
  state.trial.factors = f;
  const auto next = AskChoice(pc, texts::Text(texts::Msg::LabPendulumAskNext), 0, 2, 1);
  if (!next || *next == 0) return;
  if (*next == 1) {
    TryLaw(pc, state, services);
    return;
  }
  ShowParameterMap(pc, state, services);
}

}  // namespace lab
