// The map of recovery's pages: the text page of its range and model, and the graphics page of
// the map, computed a row at a time (on threads where there are) and drawn as each row is done,
// then a cursor over its cells.
#include "lab/RecoveryMapPage.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "game/Pages.h"
#include "lab/AxisNumbers.h"
#include "lab/Input.h"
#include "texts/Texts.h"

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#define PALINDRETO_PAGE_THREADS 1
#endif

namespace lab {
namespace {

// The place of a cell of the map, row by row.
constexpr std::size_t CellIndex(int row, int column) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(kMapColumns) + static_cast<std::size_t>(column);
}

using core::lab::RecoveryMapSettings;
using core::lab::RunOutcome;

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEsc = 27;
constexpr unsigned char kFirstPrintable = 32;
constexpr int kColumns = 40;
constexpr double kTolerance = 1e-9;

// --- The text page of the range and the model ---

constexpr int kFormTextRow = 3;
constexpr int kModelLinesRow = 21;
constexpr int kMessageRow = 25;
constexpr int kFieldWidth = 10;

struct Field {
  std::string prompt;
  int row;
};
// The fields of the two rods' ranges, from row 16.
constexpr texts::Msg kAngleFields[] = {texts::Msg::LabMapRod1From, texts::Msg::LabMapRod1To, texts::Msg::LabMapRod2From,
                                       texts::Msg::LabMapRod2To};
constexpr int kAngleFieldsRow = 16;
constexpr int kModelRow = 23;
constexpr int kTrackRow = 24;
constexpr double kDefaultFrom = -15;
constexpr double kDefaultTo = 15;

constexpr std::string_view kLinearChoice = "1";
constexpr std::string_view kFullChoice = "2";

constexpr int kFormTitleColour = game::colour::kYellow;
constexpr int kFormTextColour = game::colour::kCyan;
constexpr int kPromptColour = game::colour::kBrightWhite;
constexpr int kMessageColour = game::colour::kLightRed;

Field ModelField(core::lab::ModelKind proposed) {
  return {texts::Format(texts::Msg::LabMapModelField, {proposed == core::lab::ModelKind::Linear ? "1" : "2"}),
          kModelRow};
}

// The language's letter of yes (S in Italian).
std::string_view YesLetter() { return texts::Text(texts::Msg::EndYes); }

bool IsYesOrNo(std::string_view word, bool yes) {
  const std::string_view letter = yes ? YesLetter() : "N";
  return word.size() == 1 && letter.size() == 1 &&
         std::toupper(static_cast<unsigned char>(word[0])) == static_cast<unsigned char>(letter[0]);
}

// "Binario, 0.72 m (S/N) [S]: ".
Field TrackField(bool proposed) {
  char limit[16];
  std::snprintf(limit, sizeof limit, "%.2f", static_cast<double>(core::kTrackLimitMetres));
  return {texts::Format(texts::Msg::LabMapTrackField, {limit, proposed ? YesLetter() : "N"}), kTrackRow};
}

void SetColour(pc::Pc& pc, int foreground) { pc.SetTextColours(foreground, game::colour::kBlack, 0); }

void ClearRow(pc::Pc& pc, int row) {
  game::PrintAt(pc, row, 1, std::string(kColumns, ' '));
  pc.Locate(row, 1);
}

// A field typed at row, column: echo, Backspace, Enter; Esc gives nothing. Takes at most width
// characters; any key of one character counts, so that what is not a number can be told so.
std::optional<std::string> ReadField(pc::Pc& pc, int row, int column, int width) {
  std::string text;
  pc.Locate(row, column, pc::Cursor::Shown);
  for (;;) {
    const std::string key = pc.Inkey();
    if (key.size() != 1) continue;  // nothing typed, or an extended key
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == kEnter) {
      pc.Locate(row, column, pc::Cursor::Hidden);
      return text;
    }
    if (code == kEsc) {
      pc.Locate(row, column, pc::Cursor::Hidden);
      return std::nullopt;
    }
    if (code == kBackspace) {
      if (text.empty()) continue;
      text.pop_back();
      const int at = column + static_cast<int>(text.size());
      game::PrintAt(pc, row, at, " ");
      pc.Locate(row, at);
    } else if (code >= kFirstPrintable && static_cast<int>(text.size()) < width) {
      text += key[0];
      pc.Print(key);
    }
  }
}

void ShowMessage(pc::Pc& pc, std::string_view message) {
  ClearRow(pc, kMessageRow);
  SetColour(pc, kMessageColour);
  game::PrintAt(pc, kMessageRow, 1, message);
}

// What was typed, without the blanks around it.
std::string_view Trimmed(const std::string& typed) {
  const std::size_t first = typed.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return std::string_view(typed).substr(first, typed.find_last_not_of(' ') - first + 1);
}

// Asks for a field until what is typed is good; nothing when the student leaves with Esc or M.
// check returns the accepted value and puts what the field shows for it in *shown, or puts the
// message to show in *message.
template <typename Value, typename Check>
std::optional<Value> AskField(pc::Pc& pc, const Field& field, const Check& check) {
  for (;;) {
    ClearRow(pc, field.row);
    SetColour(pc, kPromptColour);
    game::PrintAt(pc, field.row, 1, field.prompt);
    const int column = static_cast<int>(field.prompt.size()) + 1;
    const std::optional<std::string> typed = ReadField(pc, field.row, column, kFieldWidth);
    if (!typed || IsBack(Trimmed(*typed))) return std::nullopt;
    std::string shown, message;
    const std::optional<Value> value = check(*typed, &shown, &message);
    if (value) {
      game::PrintAt(pc, field.row, column, std::string(kFieldWidth, ' '));
      game::PrintAt(pc, field.row, column, shown);
      ClearRow(pc, kMessageRow);
      return value;
    }
    ShowMessage(pc, message);
  }
}

// An angle in [low, high] (degrees), the default for an empty field.
std::optional<double> AskAngle(pc::Pc& pc, const Field& field, double fallback, double low, double high) {
  const auto check = [&](const std::string& typed, std::string* shown, std::string* message) -> std::optional<double> {
    const bool empty = Trimmed(typed).empty();
    const std::optional<double> value = empty ? std::optional<double>(fallback) : ReadNumber(typed).value;
    if (!value) {
      *message = texts::Text(texts::Msg::LabMapNotANumber);
      return std::nullopt;
    }
    if (*value < low - kTolerance || *value > high + kTolerance) {
      *message = texts::Format(texts::Msg::LabMapAngleRange, {AxisNumber(low, 4), AxisNumber(high, 4)});
      return std::nullopt;
    }
    *shown = AxisNumber(*value, 4);  // the angle taken, the default included
    return value;
  };
  return AskField<double>(pc, field, check);
}

std::optional<core::lab::ModelKind> AskModel(pc::Pc& pc, core::lab::ModelKind proposed) {
  const auto check = [proposed](const std::string& typed, std::string* shown,
                                std::string* message) -> std::optional<core::lab::ModelKind> {
    std::string_view word = Trimmed(typed);
    if (word.empty()) word = proposed == core::lab::ModelKind::Linear ? kLinearChoice : kFullChoice;
    if (word == kLinearChoice) {
      shown->assign(kLinearChoice);
      return core::lab::ModelKind::Linear;
    }
    if (word == kFullChoice) {
      shown->assign(kFullChoice);
      return core::lab::ModelKind::Nonlinear;
    }
    *message = texts::Text(texts::Msg::LabMapNotAModel);
    return std::nullopt;
  };
  return AskField<core::lab::ModelKind>(pc, ModelField(proposed), check);
}

std::optional<bool> AskTrackLimit(pc::Pc& pc, bool proposed) {
  const auto check = [proposed](const std::string& typed, std::string* shown,
                                std::string* message) -> std::optional<bool> {
    std::string_view word = Trimmed(typed);
    if (word.empty()) word = proposed ? YesLetter() : "N";
    if (IsYesOrNo(word, true) || IsYesOrNo(word, false)) {
      const bool yes = IsYesOrNo(word, true);
      shown->assign(yes ? YesLetter() : "N");
      return yes;
    }
    *message = texts::Format(texts::Msg::LabMapNotYesOrNo, {YesLetter()});
    return std::nullopt;
  };
  return AskField<bool>(pc, TrackField(proposed), check);
}

// The map's title, centred on the first row.
void SayFormTitle(pc::Pc& pc) {
  const std::string_view title = texts::Text(texts::Msg::LabMapFormTitle);
  pc.Locate(1, 1 + (kColumns - static_cast<int>(title.size())) / 2, pc::Cursor::Hidden);
  pc.Print(title);
}

Field AngleField(int index) { return {texts::String(kAngleFields[index]), kAngleFieldsRow + index}; }

// The text page: the ranges of the two rods, the model and the track's limit into settings;
// false on Esc or M.
bool AskRangeAndModel(pc::Pc& pc, RecoveryMapSettings& settings, const MapChoices& proposed) {
  game::StartTextPage(pc, kFormTitleColour);
  SayFormTitle(pc);
  SetColour(pc, kFormTextColour);
  int row = kFormTextRow;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabMapFormText)))
    game::PrintAt(pc, row++, 1, line);
  row = kModelLinesRow;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabMapModels))) game::PrintAt(pc, row++, 1, line);
  SetColour(pc, kPromptColour);
  for (int i = 0; i < static_cast<int>(std::size(kAngleFields)); ++i) {
    const Field field = AngleField(i);
    game::PrintAt(pc, field.row, 1, field.prompt);
  }
  game::PrintAt(pc, kModelRow, 1, ModelField(proposed.model).prompt);
  game::PrintAt(pc, kTrackRow, 1, TrackField(proposed.trackLimit).prompt);

  const double limits[2] = {kRod1Limit, kRod2Limit};
  double* const ends[4] = {&settings.angle1From, &settings.angle1To, &settings.angle2From, &settings.angle2To};
  for (int rod = 0; rod < 2; ++rod) {
    const double limit = limits[rod];
    const std::optional<double> from = AskAngle(pc, AngleField(2 * rod), kDefaultFrom, -limit, limit - kNarrowestRange);
    if (!from) return false;
    const std::optional<double> to = AskAngle(pc, AngleField(2 * rod + 1), kDefaultTo, *from + kNarrowestRange, limit);
    if (!to) return false;
    *ends[2 * rod] = *from;
    *ends[2 * rod + 1] = *to;
  }
  const std::optional<core::lab::ModelKind> model = AskModel(pc, proposed.model);
  if (!model) return false;
  const std::optional<bool> trackLimit = AskTrackLimit(pc, proposed.trackLimit);
  if (!trackLimit) return false;
  settings.run.model = *model;
  settings.run.trackLimit = *trackLimit;
  return true;
}

// --- The graphics page of the map ---

// Black behind palette 1: the cells in cyan, magenta and white, the marks in black.
constexpr int kPageBackground = game::colour::kBlack;
constexpr int kPagePalette = 1;
constexpr int kMarkColour = 0;
constexpr int kLineColour = 3;

// The reasons of a fall in the legend, in the order of the fall tests, with the words the
// status row gives them.
struct FallName {
  core::FallTest fall;
  texts::Msg word;
};
constexpr FallName kFallNames[] = {
    {core::FallTest::Rod1, texts::Msg::LabMapFallRod1},
    {core::FallTest::Track, texts::Msg::LabMapFallTrack},
    {core::FallTest::Rod2, texts::Msg::LabMapFallRod2},
    {core::FallTest::Ground, texts::Msg::LabMapFallGround},
};

constexpr int kConditionsRow = 1;  // the model and the track's limit, right of rod 2's caption
constexpr int kLabelRow = 21;
constexpr int kCaptionRow = 22;
constexpr int kStartLegendColumn = 24;  // between the captions
constexpr int kLegendRow = 23;          // the stabilised and the time limit, with their counts
constexpr int kFallLegendRow = 24;      // the falls, their count and their reasons
constexpr int kStatusRow = 25;
constexpr int kLabelEndColumn = 5;

// The frame around the map, with a gap of one pixel in which the cursor of an edge cell shows.
constexpr int kFrameLeft = kMapLeft - 2;
constexpr int kFrameRight = kMapLeft + kMapWidth + 1;
constexpr int kFrameTop = kMapTop - 2;
constexpr int kFrameBottom = kMapTop + kMapHeight + 1;

// Whether a key leaves the map for the menu: Esc, or M as at every question.
bool IsLeave(const std::string& key) {
  return key.size() == 1 && (static_cast<unsigned char>(key[0]) == kEsc || IsBack(key));
}

constexpr int kCountsEveryRows = 16;  // while the map is computed, its counts are drawn anew so often

// The progress bar, at the end of the status row.
constexpr int kBarLeft = 192;
constexpr int kBarRight = 311;
constexpr int kBarTop = (kStatusRow - 1) * 8 + 1;
constexpr int kBarBottom = kStatusRow * 8 - 2;

// The game's own start: rod 1 at -5 degrees, rod 2 at +5.
constexpr double kGameAngle1 = core::lab::StartState{}.angle1;
constexpr double kGameAngle2 = core::lab::StartState{}.angle2;

// --- Drawing the map ---

double TickStep(double span, int maxTicks) {
  const double raw = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
    if (factor * power >= raw * (1 - kTolerance)) return factor * power;
  }
  return 10 * power;
}

// The pixel of an angle: across for rod 1, up for rod 2; the range's far edge on its last pixel.
int PixelAcross(const RecoveryMapSettings& s, double angle1) {
  const double x = kMapLeft + (angle1 - s.angle1From) / (s.angle1To - s.angle1From) * kMapWidth;
  return std::clamp(static_cast<int>(std::floor(x)), kMapLeft, kMapLeft + kMapWidth - 1);
}

int PixelUp(const RecoveryMapSettings& s, double angle2) {
  const double y = kMapTop + kMapHeight - (angle2 - s.angle2From) / (s.angle2To - s.angle2From) * kMapHeight;
  return std::clamp(static_cast<int>(std::floor(y)), kMapTop, kMapTop + kMapHeight - 1);
}

int CellLeft(int column) { return kMapLeft + column * kCellWidth; }
int CellTop(int row) { return kMapTop + (kMapRows - 1 - row) * kCellHeight; }

void DrawAxes(pc::Pc& pc, const RecoveryMapSettings& s) {
  pc.Box(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, kLineColour);

  // Rod 1 across: ticks under the frame, their numbers centred under them, every second one
  // when they would touch.
  const double stepAcross = TickStep(s.angle1To - s.angle1From, 8);
  const int decimalsAcross = DecimalsOf(stepAcross);
  struct Label {
    long k;
    int column;
    std::string text;
  };
  std::vector<Label> labels;
  for (long k = std::lround(std::ceil(s.angle1From / stepAcross - kTolerance));
       k * stepAcross <= s.angle1To + kTolerance * stepAcross; ++k) {
    const int x = PixelAcross(s, k * stepAcross);
    pc.Line(x, kFrameBottom + 1, x, kFrameBottom + 2, kLineColour);
    std::string text = AxisNumber(k * stepAcross, decimalsAcross);
    const int column = static_cast<int>(std::lround((x + 0.5 - static_cast<double>(text.size()) * 4) / 8)) + 1;
    labels.push_back({k, column, std::move(text)});
  }
  bool touch = false;
  for (std::size_t i = 1; i < labels.size(); ++i) {
    if (labels[i].column <= labels[i - 1].column + static_cast<int>(labels[i - 1].text.size())) touch = true;
  }
  for (const Label& label : labels) {
    if (touch && label.k % 2 != 0) continue;
    const int column = std::clamp(label.column, 1, kColumns - static_cast<int>(label.text.size()) + 1);
    game::PrintAt(pc, kLabelRow, column, label.text);
  }

  // Rod 2 up: ticks left of the frame, their numbers on the text row of the tick.
  const double stepUp = TickStep(s.angle2To - s.angle2From, 6);
  const int decimalsUp = DecimalsOf(stepUp);
  int lastRow = 0;
  for (long k = std::lround(std::ceil(s.angle2From / stepUp - kTolerance));
       k * stepUp <= s.angle2To + kTolerance * stepUp; ++k) {
    const int y = PixelUp(s, k * stepUp);
    pc.Line(kFrameLeft - 3, y, kFrameLeft - 1, y, kLineColour);
    const int row = y / 8 + 1;
    if (row == lastRow) continue;
    lastRow = row;
    const std::string text = AxisNumber(k * stepUp, decimalsUp);
    game::PrintAt(pc, row, std::max(1, kLabelEndColumn - static_cast<int>(text.size()) + 1), text);
  }
}

// Whether two cells look the same: the same end, and for a fall the same reason.
bool SameLook(const RunOutcome& a, const RunOutcome& b) {
  return a.end == b.end && (a.end != core::RunEnd::Fallen || a.fall == b.fall);
}

// A box of the screen filled as cells of the outcome are: their colour, and a fall's pattern.
void FillLike(pc::Pc& pc, const RunOutcome& o, int x1, int y1, int x2, int y2) {
  const int base = OutcomeColour(o.end);
  pc.FilledBox(x1, y1, x2, y2, base);
  if (o.end != core::RunEnd::Fallen) return;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const int colour = OutcomePixel(o, x, y);
      if (colour != base) pc.Line(x, y, x, y, colour);
    }
  }
}

// A legend's swatch in the text cell of row, column: a box of six pixels filled like the cells.
void DrawSwatch(pc::Pc& pc, int row, int column, const RunOutcome& o) {
  const int x = (column - 1) * 8, y = (row - 1) * 8;
  FillLike(pc, o, x + 1, y + 1, x + 6, y + 6);
}

void DrawPlus(pc::Pc& pc, int x, int y) {
  pc.Line(x - 2, y, x + 2, y, kMarkColour);
  pc.Line(x, y - 2, x, y + 2, kMarkColour);
}

RunOutcome Ended(core::RunEnd end, core::FallTest fall = core::FallTest::None) { return {end, fall, 0}; }

// The model and the track's limit the map was computed with: "modello lineare, binario 0.72 m".
std::string ConditionsText(const RecoveryMapSettings& s) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f", static_cast<double>(core::kTrackLimitMetres));
  return std::string(s.run.model == core::lab::ModelKind::Linear ? texts::Text(texts::Msg::LabMapLinearModel)
                                                                 : texts::Text(texts::Msg::LabMapFullModel)) +
         (s.run.trackLimit ? texts::Format(texts::Msg::LabMapTrack, {limit})
                           : texts::String(texts::Msg::LabMapNoTrack));
}

void DrawPageFrame(pc::Pc& pc, const RecoveryMapSettings& s) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(kPageBackground, kPagePalette);
  pc.ClearScreen();
  pc.Locate(1, 1, pc::Cursor::Hidden);
  game::PrintAt(pc, kConditionsRow, 1, texts::Text(texts::Msg::LabMapRod2));
  const std::string conditions = ConditionsText(s);
  game::PrintAt(pc, kConditionsRow, kColumns - static_cast<int>(conditions.size()) + 1, conditions);
  DrawAxes(pc, s);
  game::PrintAt(pc, kCaptionRow, 1, texts::Text(texts::Msg::LabMapDegrees));
  game::PrintAt(pc, kCaptionRow, kColumns - static_cast<int>(texts::Text(texts::Msg::LabMapRod1).size()) + 1,
                texts::Text(texts::Msg::LabMapRod1));
  // The start's mark as it shows on the map, on a stabilised cell.
  DrawSwatch(pc, kCaptionRow, kStartLegendColumn, Ended(core::RunEnd::Stabilised));
  DrawPlus(pc, (kStartLegendColumn - 1) * 8 + 3, (kCaptionRow - 1) * 8 + 3);
  game::PrintAt(pc, kCaptionRow, kStartLegendColumn + 1, texts::Text(texts::Msg::LabMapStart));
}

// How many cells of the rows done ended each way.
struct Counts {
  int stabilised = 0;
  int timeLimit = 0;
  int fallen = 0;
  int byFall[std::size(kFallNames)] = {};
};

Counts CountsOf(const std::vector<RunOutcome>& cells, int rowsDone) {
  Counts counts;
  for (int row = 0; row < rowsDone; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      const RunOutcome& o = cells[CellIndex(row, column)];
      counts.stabilised += o.end == core::RunEnd::Stabilised;
      counts.timeLimit += o.end == core::RunEnd::TimeLimit;
      if (o.end != core::RunEnd::Fallen) continue;
      ++counts.fallen;
      for (std::size_t i = 0; i < std::size(kFallNames); ++i) counts.byFall[i] += o.fall == kFallNames[i].fall;
    }
  }
  return counts;
}

// A piece of a legend's row: a swatch, when it has one, and its words.
struct LegendItem {
  std::optional<RunOutcome> swatch;
  std::string text;
};

int LegendWidth(const std::vector<LegendItem>& items, int gap) {
  int width = 0;
  for (const LegendItem& item : items)
    width += (width > 0 ? gap : 0) + (item.swatch ? 1 : 0) + static_cast<int>(item.text.size());
  return width;
}

void DrawLegendRow(pc::Pc& pc, int row, const std::vector<LegendItem>& items, int gap) {
  ClearRow(pc, row);
  int column = 1;
  for (const LegendItem& item : items) {
    if (item.swatch) DrawSwatch(pc, row, column++, *item.swatch);
    game::PrintAt(pc, row, column, item.text);
    column += static_cast<int>(item.text.size()) + gap;
  }
}

// The counts of the cells of each end, the falls' with their reasons as far as the row allows:
// each reason met with its count, or without, or the falls' count left to the other two.
void DrawCounts(pc::Pc& pc, const std::vector<RunOutcome>& cells, int rowsDone) {
  const Counts c = CountsOf(cells, rowsDone);
  DrawLegendRow(pc, kLegendRow,
                {{Ended(core::RunEnd::Stabilised),
                  std::string(texts::Text(texts::Msg::LabMapStabilised)) + " " + std::to_string(c.stabilised)},
                 {Ended(core::RunEnd::TimeLimit),
                  std::string(texts::Text(texts::Msg::LabMapTimeLimit)) + " " + std::to_string(c.timeLimit)}},
                2);
  const auto falls = [&](bool withCounts, bool withTotal) {
    std::vector<LegendItem> items = {{std::nullopt, std::string(texts::Text(texts::Msg::LabMapFallen)) +
                                                        (withTotal ? " " + std::to_string(c.fallen) : "") +
                                                        (withTotal && c.fallen > 0 ? ":" : "")}};
    for (std::size_t i = 0; i < std::size(kFallNames); ++i) {
      if (c.byFall[i] == 0) continue;
      items.push_back(
          {Ended(core::RunEnd::Fallen, kFallNames[i].fall),
           std::string(texts::Text(kFallNames[i].word)) + (withCounts ? " " + std::to_string(c.byFall[i]) : "")});
    }
    return items;
  };
  for (const auto& [withCounts, withTotal] : {std::pair{true, true}, {false, true}, {false, false}}) {
    const std::vector<LegendItem> items = falls(withCounts, withTotal);
    if (LegendWidth(items, 1) <= kColumns || !withTotal) {
      DrawLegendRow(pc, kFallLegendRow, items, 1);
      return;
    }
  }
}

void DrawCells(pc::Pc& pc, const std::vector<RunOutcome>& cells, int row, int fromColumn, int toColumn) {
  const int top = CellTop(row);
  int column = fromColumn;
  while (column <= toColumn) {
    const RunOutcome& o = cells[CellIndex(row, column)];
    int end = column;
    while (end < toColumn && SameLook(cells[CellIndex(row, end + 1)], o)) ++end;
    FillLike(pc, o, CellLeft(column), top, CellLeft(end + 1) - 1, top + kCellHeight - 1);
    column = end + 1;
  }
}

bool StartIsOnTheMap(const RecoveryMapSettings& s) {
  return kGameAngle1 >= s.angle1From && kGameAngle1 <= s.angle1To && kGameAngle2 >= s.angle2From &&
         kGameAngle2 <= s.angle2To;
}

void DrawStartMark(pc::Pc& pc, const RecoveryMapSettings& s) {
  if (StartIsOnTheMap(s)) DrawPlus(pc, PixelAcross(s, kGameAngle1), PixelUp(s, kGameAngle2));
}

struct Cell {
  int column = 0;
  int row = 0;
};

// The cursor: a frame one pixel outside its cell. Taking it away draws the cells around again.
void DrawCursor(pc::Pc& pc, Cell c) {
  const int left = CellLeft(c.column), top = CellTop(c.row);
  pc.Box(left - 1, top - 1, left + kCellWidth, top + kCellHeight, kMarkColour);
}

void EraseCursor(pc::Pc& pc, const RecoveryMapSettings& s, const std::vector<RunOutcome>& cells, Cell c) {
  for (int row = std::max(0, c.row - 1); row <= std::min(kMapRows - 1, c.row + 1); ++row) {
    DrawCells(pc, cells, row, std::max(0, c.column - 1), std::min(kMapColumns - 1, c.column + 1));
  }
  // Outside the map the frame lay in the black gap, which stays black.
  DrawStartMark(pc, s);
}

// How a cell's run ends, in words: in full ("caduto (binario) a 0.95 s"), or without the
// reason of a fall.
std::string OutcomeText(const RunOutcome& o, bool full) {
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", (o.checks - 1) * static_cast<double>(core::kStepSeconds));
  const auto at = [&](std::string_view end) { return texts::Format(texts::Msg::LabMapAt, {end, time}); };
  switch (o.end) {
    case core::RunEnd::Stabilised:
      return at(texts::Text(texts::Msg::LabMapStabilised));
    case core::RunEnd::TimeLimit:
      return texts::String(full ? texts::Msg::LabMapTimeLimitFull : texts::Msg::LabMapTimeLimit);
    case core::RunEnd::Fallen:
      if (full) {
        for (const FallName& name : kFallNames) {
          if (o.fall == name.fall) return at(texts::Format(texts::Msg::LabMapFallenWhy, {texts::Text(name.word)}));
        }
      }
      return at(texts::Text(texts::Msg::LabMapFallen));
    case core::RunEnd::None:
      break;
  }
  return "";
}

// An angle of the status row: a decimal, two where the cells are narrower than a tenth of a
// degree; the degree sign when asked.
std::string AngleText(double angle, double cellWidth, bool sign) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.*f%s", cellWidth >= 0.1 ? 1 : 2, angle, sign ? "\xF8" : "");
  return text;
}

// The angles of the cell under the cursor and how its run ends, as fully as the row allows.
void ShowCell(pc::Pc& pc, const RecoveryMapSettings& s, const std::vector<RunOutcome>& cells, Cell c) {
  const double width1 = (s.angle1To - s.angle1From) / s.columns, width2 = (s.angle2To - s.angle2From) / s.rows;
  const RunOutcome& o = cells[CellIndex(c.row, c.column)];
  const auto compose = [&](bool signs, const char* gap, bool full) {
    return AngleText(core::lab::ColumnAngle(s, c.column), width1, signs) + " " +
           AngleText(core::lab::RowAngle(s, c.row), width2, signs) + gap + OutcomeText(o, full);
  };
  std::string text = compose(true, "  ", true);
  if (text.size() > kColumns) text = compose(true, " ", true);
  if (text.size() > kColumns) text = compose(true, " ", false);
  if (text.size() > kColumns) text = compose(false, " ", false);
  text.resize(std::min<std::size_t>(text.size(), kColumns));
  ClearRow(pc, kStatusRow);
  game::PrintAt(pc, kStatusRow, 1, text);
}

void DrawProgress(pc::Pc& pc, int rowsDone) {
  const int inside = kBarRight - kBarLeft - 1;
  const int filled = rowsDone * inside / kMapRows;
  if (filled > 0) pc.FilledBox(kBarLeft + 1, kBarTop + 1, kBarLeft + filled, kBarBottom - 1, kStabilisedColour);
}

void DrawWholeMap(pc::Pc& pc, const RecoveryMapSettings& s, const std::vector<RunOutcome>& cells, Cell cursor) {
  DrawPageFrame(pc, s);
  for (int row = 0; row < kMapRows; ++row) DrawCells(pc, cells, row, 0, kMapColumns - 1);
  DrawCounts(pc, cells, kMapRows);
  DrawStartMark(pc, s);
  DrawCursor(pc, cursor);
  ShowCell(pc, s, cells, cursor);
}

// --- Computing the map ---

// The rows of the map in order for the page, each computed by whichever thread takes it first:
// the page's own, waiting for a row, computes the next row not yet taken. Every cell is the run
// of core::lab::CellOutcome, so the map is the same whatever the threads.
class RowScheduler {
 public:
  RowScheduler(const RecoveryMapSettings& settings, std::vector<RunOutcome>& cells, int workers)
      : settings_(settings), cells_(cells), done_(static_cast<std::size_t>(settings.rows), 0) {
#ifdef PALINDRETO_PAGE_THREADS
    for (int i = 0; i < workers; ++i) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // the machine gives no more threads: the ones there are do the work
      }
    }
#else
    (void)workers;
#endif
  }
  ~RowScheduler() {
    stop_ = true;
#ifdef PALINDRETO_PAGE_THREADS
    for (std::thread& w : workers_) w.join();
#endif
  }
  RowScheduler(const RowScheduler&) = delete;
  RowScheduler& operator=(const RowScheduler&) = delete;

  // Returns when the row is done, computing rows not yet taken meanwhile.
  void WaitForRow(int row) {
    for (;;) {
      if (IsDone(row)) return;
      const int next = next_++;
      if (next < settings_.rows) {
        ComputeRow(next);
        continue;
      }
#ifdef PALINDRETO_PAGE_THREADS
      std::unique_lock<std::mutex> lock(mutex_);
      rowDone_.wait(lock, [&] { return done_[static_cast<std::size_t>(row)] != 0; });
#else
      assert(false && "alone, the page's thread computes the rows in order");
#endif
      return;
    }
  }

 private:
  bool IsDone(int row) {
#ifdef PALINDRETO_PAGE_THREADS
    const std::lock_guard<std::mutex> lock(mutex_);
#endif
    return done_[static_cast<std::size_t>(row)] != 0;
  }

  void ComputeRow(int row) {
    for (int column = 0; column < settings_.columns && !stop_; ++column) {
      cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(settings_.columns) +
             static_cast<std::size_t>(column)] = core::lab::CellOutcome(settings_, column, row);
    }
    {
#ifdef PALINDRETO_PAGE_THREADS
      const std::lock_guard<std::mutex> lock(mutex_);
#endif
      done_[static_cast<std::size_t>(row)] = 1;
    }
#ifdef PALINDRETO_PAGE_THREADS
    rowDone_.notify_all();
#endif
  }

  void Work() {
    while (!stop_) {
      const int row = next_++;
      if (row >= settings_.rows) return;
      ComputeRow(row);
    }
  }

  const RecoveryMapSettings& settings_;
  std::vector<RunOutcome>& cells_;
  std::vector<char> done_;  // per row; guarded by mutex_ where there are threads
  std::atomic<int> next_{0};
  std::atomic<bool> stop_{false};
#ifdef PALINDRETO_PAGE_THREADS
  std::mutex mutex_;
  std::condition_variable rowDone_;
  std::vector<std::thread> workers_;
#endif
};

int WorkersFor(int threads) {
#ifdef PALINDRETO_PAGE_THREADS
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(threads - 1, 0, kMapRows - 1);
#else
  (void)threads;
  return 0;
#endif
}

// The map, drawn row by row as it is computed, with the progress bar; after each row the
// frontend has its turn and Esc stops the computation. False when it was stopped.
bool ComputeMap(pc::Pc& pc, const RecoveryMapSettings& s, std::vector<RunOutcome>& cells, int threads) {
  DrawPageFrame(pc, s);
  game::PrintAt(pc, kStatusRow, 1, texts::Text(texts::Msg::LabMapComputing));
  pc.Box(kBarLeft, kBarTop, kBarRight, kBarBottom, kLineColour);
  RowScheduler scheduler(s, cells, WorkersFor(threads));
  for (int row = 0; row < kMapRows; ++row) {
    scheduler.WaitForRow(row);
    DrawCells(pc, cells, row, 0, kMapColumns - 1);
    // The counts grow with the map, a third of it at a time: each drawing costs as much as
    // drawing the cells of a few rows.
    if ((row + 1) % kCountsEveryRows == 0 || row + 1 == kMapRows) DrawCounts(pc, cells, row + 1);
    DrawProgress(pc, row + 1);
    if (IsLeave(pc.Inkey())) return false;
  }
  return true;
}

Cell StartCell(const RecoveryMapSettings& s) {
  if (!StartIsOnTheMap(s)) return {kMapColumns / 2, kMapRows / 2};
  const auto index = [](double angle, double from, double to, int count) {
    return std::clamp(static_cast<int>(std::floor((angle - from) / (to - from) * count)), 0, count - 1);
  };
  return {index(kGameAngle1, s.angle1From, s.angle1To, kMapColumns),
          index(kGameAngle2, s.angle2From, s.angle2To, kMapRows)};
}

void ShowInvalidLaw(pc::Pc& pc) {
  game::StartTextPage(pc, kMessageColour);
  SetColour(pc, kFormTitleColour);
  SayFormTitle(pc);
  SetColour(pc, kMessageColour);
  game::PrintAt(pc, 3, 2, texts::Text(texts::Msg::LabMapInvalidLaw));
  game::PageWait(pc);
}

}  // namespace

int OutcomeColour(core::RunEnd end) {
  switch (end) {
    case core::RunEnd::Stabilised:
      return kStabilisedColour;
    case core::RunEnd::Fallen:
      return kFallenColour;
    case core::RunEnd::TimeLimit:
      return kTimeLimitColour;
    case core::RunEnd::None:
      break;
  }
  return 0;
}

int OutcomePixel(const core::lab::RunOutcome& outcome, int x, int y) {
  const int colour = OutcomeColour(outcome.end);
  if (outcome.end != core::RunEnd::Fallen) return colour;
  const bool odd = (x + y) % 2 != 0;
  switch (outcome.fall) {
    case core::FallTest::Track:
      return odd ? kMarkColour : colour;
    case core::FallTest::Rod2:
      return odd ? kTimeLimitColour : colour;
    case core::FallTest::Ground:
      return x % 2 != 0 ? kMarkColour : colour;
    case core::FallTest::Rod1:
    case core::FallTest::None:
      break;
  }
  return colour;
}

void ShowRecoveryMap(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                     MapChoices& choices, const CellRunner& runCell, int threads) {
  core::lab::LabRunOptions run;
  run.parameters = parameters;
  run.gains = gains;
  ShowRecoveryMap(pc, run, choices, runCell, threads);
}

void ShowRecoveryMap(pc::Pc& pc, const core::lab::LabRunOptions& run, MapChoices& choices, const CellRunner& runCell,
                     int threads) {
  RecoveryMapSettings settings;
  settings.run = run;
  settings.columns = kMapColumns;
  settings.rows = kMapRows;
  if (!core::lab::OptionsAreValid(settings.run)) {
    ShowInvalidLaw(pc);
    return;
  }
  if (!AskRangeAndModel(pc, settings, choices)) return;
  choices.model = settings.run.model;
  choices.trackLimit = settings.run.trackLimit;

  std::vector<RunOutcome> cells(static_cast<std::size_t>(kMapColumns * kMapRows));
  if (!ComputeMap(pc, settings, cells, threads)) return;

  Cell cursor = StartCell(settings);
  DrawStartMark(pc, settings);
  DrawCursor(pc, cursor);
  ShowCell(pc, settings, cells, cursor);
  for (;;) {
    const std::string key = pc.Inkey();
    if (key.empty()) continue;
    if (key.size() == 1) {
      if (IsLeave(key)) return;
      if (static_cast<unsigned char>(key[0]) == kEnter) {
        if (!runCell(core::lab::CellOptions(settings, cursor.column, cursor.row))) return;
        DrawWholeMap(pc, settings, cells, cursor);
        pc.FlushKeyboard();
      }
      continue;
    }
    Cell next = cursor;
    switch (static_cast<std::uint8_t>(key[1])) {
      case pc::scan::kLeft:
        next.column = std::max(0, cursor.column - 1);
        break;
      case pc::scan::kRight:
        next.column = std::min(kMapColumns - 1, cursor.column + 1);
        break;
      case pc::scan::kUp:
        next.row = std::min(kMapRows - 1, cursor.row + 1);
        break;
      case pc::scan::kDown:
        next.row = std::max(0, cursor.row - 1);
        break;
      default:
        continue;
    }
    if (next.column == cursor.column && next.row == cursor.row) continue;
    EraseCursor(pc, settings, cells, cursor);
    cursor = next;
    DrawCursor(pc, cursor);
    ShowCell(pc, settings, cells, cursor);
  }
}

}  // namespace lab
