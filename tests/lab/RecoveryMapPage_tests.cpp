// The map of recovery's pages, played through the headless machine with key scripts: the range
// and model asked (defaults, typed values, bad input at every prompt, Esc), the map on the screen
// cell for cell as the core computes it whatever the threads, the game's start, the two models,
// the cursor and the cell it runs again, the progress bar and Esc during the computation.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/PolePlacement.h"
#include "frontends/headless/Png.h"
#include "lab/Input.h"
#include "lab/RecoveryMapPage.h"
#include "tests/support/GameMachine.h"
#include "tests/support/GraphicsText.h"
#include "tests/support/KeepShot.h"

namespace lab {
namespace {

using core::lab::LabRunOptions;
using core::lab::ModelKind;
using core::lab::RecoveryMapSettings;
using testing_support::GameMachine;
using testing_support::GraphicsTextAt;
using testing_support::KeepShot;

constexpr int kBlack = 0;
constexpr int kWhite = 3;

// The script lines that answer the page's six prompts (four angles, the model, the track's limit),
// each a line ended by Enter; the map is on the screen at the line after them.
std::string Answers(const std::vector<std::string>& answers) {
  std::string script;
  for (const std::string& a : answers) script += a + "{Enter}\n";
  return script;
}
const std::string kDefaults = Answers({"", "", "", "", "", ""});
constexpr std::size_t kMapLine = 6;

// The page run on a machine, every cell run again through it recorded.
struct MapRun {
  explicit MapRun(const std::string& script) : m(script) { m.pc.FunctionKeyLineOff(); }
  void Show(const core::lab::Vector6& gains = core::lab::LessonGains(), int threads = 1,
            const core::lab::ModelParameters& parameters = {}) {
    ShowRecoveryMap(
        m.pc, parameters, gains, choices,
        [this](const LabRunOptions& o) {
          runs.push_back(o);
          return true;
        },
        threads);
  }
  // The screen where the script's line number `line` (from 0) was about to be typed.
  const pc::Screen& At(std::size_t line) {
    EXPECT_LT(line, m.frontend.typed.size());
    return m.frontend.typed.at(std::min(line, m.frontend.typed.size() - 1)).screen;
  }
  GameMachine m;
  MapChoices choices;
  std::vector<LabRunOptions> runs;
};

RecoveryMapSettings SettingsFor(ModelKind model, double a1From = -15, double a1To = 15, double a2From = -15,
                                double a2To = 15) {
  RecoveryMapSettings s;
  s.run.model = model;
  s.angle1From = a1From;
  s.angle1To = a1To;
  s.angle2From = a2From;
  s.angle2To = a2To;
  s.columns = kMapColumns;
  s.rows = kMapRows;
  return s;
}

// The colours of the legend: cyan, magenta and white of palette 1.
int ColourOf(core::RunEnd end) {
  switch (end) {
    case core::RunEnd::Stabilised:
      return 1;
    case core::RunEnd::Fallen:
      return 2;
    case core::RunEnd::TimeLimit:
      return 3;
    case core::RunEnd::None:
      break;
  }
  return -1;
}

// The pixel in the middle of a cell, rod 2's row 0 at the bottom.
int CellPixel(const pc::Screen& s, int column, int row) {
  return s.Pixel(kMapLeft + column * kCellWidth + 1, kMapTop + (kMapRows - 1 - row) * kCellHeight + 1);
}

// Whether every pixel of a cell is as a run of that outcome draws it: its colour and its pattern.
bool CellShows(const pc::Screen& s, int column, int row, const core::lab::RunOutcome& o) {
  const int left = kMapLeft + column * kCellWidth, top = kMapTop + (kMapRows - 1 - row) * kCellHeight;
  for (int y = top; y < top + kCellHeight; ++y) {
    for (int x = left; x < left + kCellWidth; ++x) {
      if (s.Pixel(x, y) != OutcomePixel(o, x, y)) return false;
    }
  }
  return true;
}

// Whether anything is drawn in a cell: every outcome has some pixel of its colour.
bool CellDrawn(const pc::Screen& s, int column, int row) {
  const int left = kMapLeft + column * kCellWidth, top = kMapTop + (kMapRows - 1 - row) * kCellHeight;
  for (int y = top; y < top + kCellHeight; ++y) {
    for (int x = left; x < left + kCellWidth; ++x) {
      if (s.Pixel(x, y) != kBlack) return true;
    }
  }
  return false;
}

// The cell that holds an angle pair.
std::pair<int, int> CellOf(const RecoveryMapSettings& s, double angle1, double angle2) {
  return {static_cast<int>(std::floor((angle1 - s.angle1From) / (s.angle1To - s.angle1From) * s.columns)),
          static_cast<int>(std::floor((angle2 - s.angle2From) / (s.angle2To - s.angle2From) * s.rows))};
}

// Whether the middle pixel of a cell can be covered by the mark of the game's start.
bool UnderTheMark(const RecoveryMapSettings& s, int column, int row) {
  const auto [c, r] = CellOf(s, -5, 5);
  return std::abs(column - c) <= 1 && std::abs(row - r) <= 1;
}

int StabilisedOnScreen(const pc::Screen& screen, const RecoveryMapSettings& s, bool onlyLargeStarts) {
  int count = 0;
  for (int row = 0; row < kMapRows; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      const bool large =
          std::fabs(core::lab::ColumnAngle(s, column)) > 15 || std::fabs(core::lab::RowAngle(s, row)) > 15;
      if (onlyLargeStarts && !large) continue;
      count += CellPixel(screen, column, row) == ColourOf(core::RunEnd::Stabilised);
    }
  }
  return count;
}

std::string CellText(const RecoveryMapSettings& s, int column, int row) {
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f\xF8 %+.1f\xF8", core::lab::ColumnAngle(s, column),
                core::lab::RowAngle(s, row));
  return text;
}

// --- The form ---

TEST(RecoveryMapPage, ReadsNumbersAsAStudentTypesThem) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"-12.5", -12.5},
      {"+3", 3},
      {"7", 7},
      {"  7  ", 7},
      {"2,5", 2.5},
      {",5", 0.5},
      {"-.25", -0.25},
      {"5.", 5},
      {"0", 0},
      {"-0", 0},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,2.3", std::nullopt},
      {"1 2", std::nullopt},
      {"1e3", 1000.0},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"0x10", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"\xF8", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text).value, c.value) << '"' << c.text << '"';
  // Very many digits are still a number: the prompt's range refuses it.
  EXPECT_GT(ReadNumber(std::string(255, '9')).value.value_or(0), 1e250);
}

TEST(RecoveryMapPage, EveryPromptRefusesBadInputWithAMessageAndAsksAgain) {
  const std::string notANumber = "Scrivi un numero, per esempio -7.5";
  const struct {
    int field;  // 0 to 3 the angles, 4 the model
    std::string typed;
    std::string message;
  } cases[] = {
      {0, "abc", notANumber},
      {0, "nan", notANumber},
      {0, "-1e3", "Scrivi un angolo da -90 a 89.9 gradi"},  // a number, far out of range
      {0, std::string(255, 'x'), notANumber},
      {0, std::string(255, '9'), "Scrivi un angolo da -90 a 89.9 gradi"},
      {0, "-91", "Scrivi un angolo da -90 a 89.9 gradi"},
      {0, "90", "Scrivi un angolo da -90 a 89.9 gradi"},
      {1, "inf", notANumber},
      {1, "-15", "Scrivi un angolo da -14.9 a 90 gradi"},     // a range of zero
      {1, "-20", "Scrivi un angolo da -14.9 a 90 gradi"},     // the wrong way round
      {1, "-14.95", "Scrivi un angolo da -14.9 a 90 gradi"},  // narrower than a tenth of a degree
      {1, "1000", "Scrivi un angolo da -14.9 a 90 gradi"},
      {1, "99999999999", "Scrivi un angolo da -14.9 a 90 gradi"},  // cut at ten characters
      {2, "dieci", notANumber},
      {2, "-181", "Scrivi un angolo da -180 a 179.9 gradi"},
      {3, "+", notANumber},
      {3, "180.5", "Scrivi un angolo da -14.9 a 180 gradi"},
      {3, "-15", "Scrivi un angolo da -14.9 a 180 gradi"},
      {4, "3", "Scrivi 1 o 2"},
      {4, "L", "Scrivi 1 o 2"},
      {4, "12", "Scrivi 1 o 2"},
      {4, std::string(255, '1'), "Scrivi 1 o 2"},
  };
  const int rows[] = {16, 17, 18, 19, 23};
  const int fieldColumns[] = {31, 31, 31, 31, 14};
  for (const auto& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + ": " + c.typed.substr(0, 20));
    std::string script;
    for (int f = 0; f < c.field; ++f) script += "{Enter}\n";
    script += c.typed + "{Enter}\n{Esc}\n";
    MapRun run(script);
    run.Show();
    const pc::Screen& asked = run.At(static_cast<std::size_t>(c.field + 1));
    ASSERT_EQ(asked.mode(), pc::ScreenMode::Text);
    EXPECT_EQ(testing_support::TextOf(asked, 25, 1, static_cast<int>(c.message.size())), c.message);
    // The prompt again, its field empty, and the cursor in it; nothing written further down.
    const int row = rows[c.field];
    EXPECT_EQ(testing_support::TextOf(asked, row, fieldColumns[c.field], 40 - fieldColumns[c.field] + 1),
              std::string(static_cast<std::size_t>(40 - fieldColumns[c.field] + 1), ' '));
    EXPECT_EQ(asked.cursorRow(), row);
    EXPECT_EQ(asked.cursorColumn(), fieldColumns[c.field]);
    EXPECT_EQ(testing_support::TextOf(asked, 21, 1, 39), " 1 = modello lineare (quello del gioco)");
    if (c.field == 4) KeepShot(asked, "map-form-refused");
    // Esc leaves the page: nothing computed, nothing run.
    EXPECT_TRUE(run.runs.empty());
    EXPECT_EQ(run.m.pc.screen().mode(), pc::ScreenMode::Text);
    EXPECT_TRUE(run.m.ScriptUsedUp());
  }
}

TEST(RecoveryMapPage, EscAtAnyPromptLeavesAtOnce) {
  for (int field = 0; field <= 4; ++field) {
    std::string script;
    for (int f = 0; f < field; ++f) script += "{Enter}\n";
    MapRun run(script + "12{Esc}\n");
    run.Show();
    EXPECT_EQ(run.m.pc.screen().mode(), pc::ScreenMode::Text) << field;
    EXPECT_TRUE(run.runs.empty());
    EXPECT_TRUE(run.m.ScriptUsedUp());
  }
}

TEST(RecoveryMapPage, EmptyAnswersTakeTheDefaultsAndTheFieldsShowThem) {
  MapRun run(kDefaults + "{Enter}\n{Esc}\n");
  run.Show();
  KeepShot(run.At(0), "map-form");
  const pc::Screen& form = run.At(4);  // at the model's prompt
  KeepShot(form, "map-form-defaults");
  EXPECT_EQ(testing_support::TextOf(form, 1, 12, 17), "MAPPA DI RECUPERO");
  EXPECT_EQ(testing_support::TextOf(form, 16, 1, 33), "Asta 1, angolo minimo  [-15]: -15");
  EXPECT_EQ(testing_support::TextOf(form, 17, 1, 32), "Asta 1, angolo massimo  [15]: 15");
  EXPECT_EQ(testing_support::TextOf(form, 18, 1, 33), "Asta 2, angolo minimo  [-15]: -15");
  EXPECT_EQ(testing_support::TextOf(form, 19, 1, 32), "Asta 2, angolo massimo  [15]: 15");
  EXPECT_EQ(testing_support::TextOf(form, 23, 1, 13), "Modello [1]: ");
  EXPECT_EQ(testing_support::TextOf(form, 24, 1, 27), "Binario, 0.72 m (S/N) [S]: ");
  // What the page says: è as the game writes it, the defaults in brackets, the way to the menu.
  EXPECT_EQ(testing_support::TextOf(form, 3, 1, 35), " Ogni cella della mappa \x8a una corsa");
  EXPECT_EQ(testing_support::TextOf(form, 15, 1, 38), " Invio: il valore fra [ ]   M: il menu");
  ASSERT_EQ(run.runs.size(), 1u);
  EXPECT_EQ(run.runs[0].model, ModelKind::Linear);
  const RecoveryMapSettings s = SettingsFor(ModelKind::Linear);
  const auto [column, row] = CellOf(s, -5, 5);
  EXPECT_EQ(run.runs[0].start.angle1, core::lab::ColumnAngle(s, column));
  EXPECT_EQ(run.runs[0].start.angle2, core::lab::RowAngle(s, row));
}

TEST(RecoveryMapPage, TypedAnswersSetTheRangeTheModelAndTheAxes) {
  MapRun run(Answers({" -10 ", "20", "-5", "175,5", "", ""}) + "{Esc}\n");
  run.Show();
  const pc::Screen& map = run.At(kMapLine);
  KeepShot(map, "map-typed-range");
  // Rod 1 from -10 to 20 across 256 pixels: a tick every 5 degrees, 0 at pixel 48 + 256/3.
  // Each number within half a character of its tick.
  EXPECT_EQ(GraphicsTextAt(map, 21, 1, 40), "     -10  -5    0     5   10    15   20 ");
  for (const double angle : {-10.0, -5.0, 0.0, 5.0, 10.0, 15.0}) {
    const int x = kMapLeft + static_cast<int>(std::floor((angle + 10) / 30 * 256));
    EXPECT_EQ(map.Pixel(x, kMapTop + kMapHeight + 2), kWhite) << angle;
    EXPECT_EQ(map.Pixel(x + 1, kMapTop + kMapHeight + 2), kBlack) << angle;
  }
  // Rod 2 from -5 to 175.5: a tick every 50 degrees, at 156 - (angle + 5) / 180.5 * 144, and
  // each number on the text row of its tick.
  const std::map<int, std::string> numbers = {{5, "  150"}, {10, "  100"}, {15, "   50"}, {20, "    0"}};
  for (int row = 2; row <= 20; ++row) {
    EXPECT_EQ(GraphicsTextAt(map, row, 1, 5), numbers.count(row) ? numbers.at(row) : "     ") << row;
  }
  for (const double angle : {0.0, 50.0, 100.0, 150.0}) {
    const int y = static_cast<int>(std::floor(kMapTop + kMapHeight - (angle + 5) / 180.5 * kMapHeight));
    EXPECT_EQ(map.Pixel(kMapLeft - 4, y), kWhite) << angle;
    EXPECT_EQ(map.Pixel(kMapLeft - 4, y + 1), kBlack) << angle;
  }
  EXPECT_EQ(GraphicsTextAt(map, 1, 1, 40), "asta 2   modello lineare, binario 0.72 m");
  EXPECT_EQ(GraphicsTextAt(map, 22, 1, 40), "gradi, + verso destra   partenza  asta 1");
  // The cursor starts on the game's start: its cell and how its run ends.
  const RecoveryMapSettings s = SettingsFor(ModelKind::Linear, -10, 20, -5, 175.5);
  const auto [column, row] = CellOf(s, -5, 5);
  EXPECT_EQ(GraphicsTextAt(map, 25, 1, 11), CellText(s, column, row));
}

// --- The map ---

// A law with a slow mode, -0.02 +- 2i: its map has cells of all three ends.
core::lab::Vector6 SlowLaw() {
  const core::lab::PolePlacement p =
      core::lab::PlacePoles({}, {{{-0.02, -2}, {-0.02, 2}, {-3, 0}, {-4, 0}, {-5, -1}, {-5, 1}}});
  EXPECT_TRUE(p.Ok());
  return p.gains;
}

TEST(RecoveryMapPage, TheMapOnTheScreenIsTheCoreMapCellForCellWhateverTheThreads) {
  const struct {
    const char* name;
    core::lab::Vector6 gains;
    std::vector<std::string> answers;
    RecoveryMapSettings settings;
    std::vector<int> threads;
  } cases[] = {
      {"lesson",
       core::lab::LessonGains(),
       {"-40", "40", "-30", "30", "1", ""},
       SettingsFor(ModelKind::Linear, -40, 40, -30, 30),
       {1, 4, 0}},
      // Its runs to the time limit are long: on as many threads as there are.
      {"slow", SlowLaw(), {"", "", "", "", "", ""}, SettingsFor(ModelKind::Linear), {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryMapSettings s = c.settings;
    s.run.gains = c.gains;
    core::lab::RecoveryMap expected(s);
    expected.ComputeRest(0);
    int ends[4] = {};
    for (int row = 0; row < kMapRows; ++row) {
      for (int column = 0; column < kMapColumns; ++column) ++ends[static_cast<int>(expected.At(column, row).end)];
    }
    std::vector<pc::Screen> screens;
    for (const int threads : c.threads) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      MapRun run(Answers(c.answers) + "{Esc}\n");
      run.Show(c.gains, threads);
      const pc::Screen& map = run.At(kMapLine);
      KeepShot(map, std::string("map-") + c.name);
      int mismatches = 0;
      for (int row = 0; row < kMapRows; ++row) {
        for (int column = 0; column < kMapColumns; ++column) {
          if (UnderTheMark(s, column, row)) continue;
          mismatches += !CellShows(map, column, row, expected.At(column, row));
        }
      }
      EXPECT_EQ(mismatches, 0);
      screens.push_back(map);
    }
    // Cells of several ends, so that the comparison means something.
    EXPECT_GT(ends[static_cast<int>(core::RunEnd::Stabilised)], 100);
    EXPECT_GT(ends[static_cast<int>(core::RunEnd::Fallen)], 100);
    if (std::string(c.name) == "slow") {
      EXPECT_GT(ends[static_cast<int>(core::RunEnd::TimeLimit)], 100);
    }
    for (std::size_t i = 1; i < screens.size(); ++i) {
      EXPECT_TRUE(std::equal(screens[0].memory().begin(), screens[0].memory().end(), screens[i].memory().begin()));
    }
  }
}

TEST(RecoveryMapPage, TheGamesStartIsStabilisedOnBothModels) {
  for (const ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    const bool linear = model == ModelKind::Linear;
    SCOPED_TRACE(linear ? "linear" : "full");
    MapRun run(Answers({"", "", "", "", linear ? "1" : "2", ""}) + "{Enter}\n{Esc}\n");
    run.Show(core::lab::LessonGains(), 0);
    const pc::Screen& map = run.At(kMapLine);
    KeepShot(map, linear ? "map-linear" : "map-full");
    const RecoveryMapSettings s = SettingsFor(model);
    const auto [column, row] = CellOf(s, -5, 5);
    // The cell around the mark is stabilised: its pixels beside the mark's arms.
    const int x = kMapLeft + static_cast<int>(std::floor((-5.0 + 15) / 30 * 256));
    const int y = static_cast<int>(std::floor(kMapTop + kMapHeight - (5.0 + 15) / 30 * 144));
    EXPECT_EQ(map.Pixel(x, y), kBlack);
    for (const int d : {-2, -1, 1, 2}) {
      EXPECT_EQ(map.Pixel(x + d, y), kBlack) << d;
      EXPECT_EQ(map.Pixel(x, y + d), kBlack) << d;
    }
    for (const auto& [dx, dy] : {std::pair{1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
      EXPECT_EQ(map.Pixel(x + dx, y + dy), kStabilisedColour);
    }
    EXPECT_EQ(GraphicsTextAt(map, 25, 1, 25), CellText(s, column, row) + "  stabilizzato");
    EXPECT_EQ(GraphicsTextAt(map, 1, 9, 32),
              linear ? " modello lineare, binario 0.72 m" : "modello completo, binario 0.72 m");
    // Enter runs that cell again, on the model chosen.
    ASSERT_EQ(run.runs.size(), 1u);
    const LabRunOptions& o = run.runs[0];
    EXPECT_EQ(o.model, model);
    EXPECT_NEAR(o.start.angle1, -5, 30.0 / 64 / 2);
    EXPECT_NEAR(o.start.angle2, 5, 30.0 / 48 / 2);
    EXPECT_EQ(core::lab::RunOutcomeOf(o).end, core::RunEnd::Stabilised);
    EXPECT_TRUE(run.m.ScriptUsedUp());
  }
}

// The counts under the map are those of the core's map, each fall's reason with its pattern.
TEST(RecoveryMapPage, TheCountsOfEachEndAndEachReasonOfAFallAreUnderTheMap) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    RecoveryMapSettings settings;
    std::string stabilisedRow;  // row 23, the swatches read as blanks
    std::string fallenRow;      // row 24
  } cases[] = {
      // The lesson's law over +-15 degrees: 1664 and 1026 of the 3072 starts recovered, the
      // others falling off the track, on the full model a few by rod 1 first.
      {"linear",
       {"", "", "", "", "1", ""},
       SettingsFor(ModelKind::Linear),
       " stabilizzato 1664  ?tempo limite 0",  // the white swatch reads as no character
       "caduto 1408:  binario 1408"},
      {"full",
       {"", "", "", "", "2", ""},
       SettingsFor(ModelKind::Nonlinear),
       " stabilizzato 1026  ?tempo limite 0",
       "caduto 2046:  asta 1 80  binario 1966"},
      // Every start of rod 2 and of rod 1 but the last degrees, without the track's limit:
      // falls of three reasons.
      {"wide", {"-89", "89", "-180", "180", "2", "N"}, SettingsFor(ModelKind::Nonlinear, -89, 89, -180, 180), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryMapSettings s = c.settings;
    s.run.trackLimit = c.answers[5] != "N";
    core::lab::RecoveryMap expected(s);
    expected.ComputeRest(0);
    int stabilised = 0, timeLimit = 0, fallen = 0;
    std::map<core::FallTest, int> byFall;
    for (int row = 0; row < kMapRows; ++row) {
      for (int column = 0; column < kMapColumns; ++column) {
        const core::lab::RunOutcome& o = expected.At(column, row);
        stabilised += o.end == core::RunEnd::Stabilised;
        timeLimit += o.end == core::RunEnd::TimeLimit;
        fallen += o.end == core::RunEnd::Fallen;
        if (o.end == core::RunEnd::Fallen) ++byFall[o.fall];
      }
    }
    MapRun run(Answers(c.answers) + "{Esc}\n");
    run.Show(core::lab::LessonGains(), 0);
    const pc::Screen& map = run.At(kMapLine);
    KeepShot(map, std::string("map-counts-") + c.name);
    const std::string row23 = GraphicsTextAt(map, 23, 1, 40);
    const std::string row24 = GraphicsTextAt(map, 24, 1, 40);
    if (!c.stabilisedRow.empty()) {
      EXPECT_EQ(row23.substr(0, c.stabilisedRow.size()), c.stabilisedRow);
      EXPECT_EQ(row24.substr(0, c.fallenRow.size()), c.fallenRow);
    }
    // The counts written are the map's, whatever they are.
    EXPECT_NE(row23.find("stabilizzato " + std::to_string(stabilised) + " "), std::string::npos) << row23;
    EXPECT_NE(row23.find("tempo limite " + std::to_string(timeLimit)), std::string::npos) << row23;
    EXPECT_EQ(row24.rfind("caduto " + std::to_string(fallen), 0), 0u) << row24;
    // Each reason met has its word, and a swatch before it drawn with its pattern.
    const std::map<core::FallTest, std::string> words = {{core::FallTest::Rod1, "asta 1"},
                                                         {core::FallTest::Track, "binario"},
                                                         {core::FallTest::Rod2, "asta 2"},
                                                         {core::FallTest::Ground, "a terra"}};
    for (const auto& [fall, word] : words) {
      const std::size_t at = row24.find(word);
      EXPECT_EQ(at != std::string::npos, byFall.count(fall) != 0) << word << ": " << row24;
      if (at == std::string::npos) continue;
      const int swatchLeft = static_cast<int>(at - 1) * 8;
      for (int y = 23 * 8 + 1; y <= 23 * 8 + 6; ++y) {
        for (int x = swatchLeft + 1; x <= swatchLeft + 6; ++x) {
          EXPECT_EQ(map.Pixel(x, y), OutcomePixel({core::RunEnd::Fallen, fall, 0}, x, y)) << word;
        }
      }
    }
    if (std::string(c.name) == "wide") {
      EXPECT_GE(byFall.size(), 3u);
    }
  }
}

TEST(RecoveryMapPage, EachReasonOfAFallHasAPatternOfItsOwn) {
  // Four pixels of a square: each pattern's colours there, distinct from one another and from
  // the other ends' colours.
  std::set<std::vector<int>> looks;
  const core::lab::RunOutcome outcomes[] = {
      {core::RunEnd::Stabilised, core::FallTest::None, 0}, {core::RunEnd::TimeLimit, core::FallTest::None, 0},
      {core::RunEnd::Fallen, core::FallTest::Rod1, 0},     {core::RunEnd::Fallen, core::FallTest::Track, 0},
      {core::RunEnd::Fallen, core::FallTest::Rod2, 0},     {core::RunEnd::Fallen, core::FallTest::Ground, 0}};
  for (const core::lab::RunOutcome& o : outcomes) {
    std::vector<int> look;
    for (const auto& [x, y] : {std::pair{100, 50}, {101, 50}, {100, 51}, {101, 51}})
      look.push_back(OutcomePixel(o, x, y));
    // A fall shows its colour in every pattern.
    if (o.end == core::RunEnd::Fallen) {
      EXPECT_NE(std::count(look.begin(), look.end(), kFallenColour), 0);
    }
    looks.insert(look);
  }
  EXPECT_EQ(looks.size(), std::size(outcomes));
}

TEST(RecoveryMapPage, WithoutTheTrackLimitNoCartFallsOffItAndTheCellsRunsSaySo) {
  MapRun run(Answers({"", "", "", "", "", "n"}) + "{Enter}\n{Esc}\n");
  run.Show(core::lab::LessonGains(), 0);
  const pc::Screen& map = run.At(kMapLine);
  KeepShot(map, "map-no-track");
  EXPECT_EQ(GraphicsTextAt(map, 1, 1, 40), "asta 2    modello lineare, senza binario");
  EXPECT_EQ(GraphicsTextAt(map, 24, 1, 40).find("binario"), std::string::npos);
  ASSERT_EQ(run.runs.size(), 1u);
  EXPECT_FALSE(run.runs[0].trackLimit);
  EXPECT_FALSE(run.choices.trackLimit);
  // Without the track's limit the lesson's law recovers from more starts.
  RecoveryMapSettings s = SettingsFor(ModelKind::Linear);
  EXPECT_GT(StabilisedOnScreen(map, s, false), 1664);
}

TEST(RecoveryMapPage, ItProposesTheModelAndTrackLimitLastChosenAndKeepsWhatIsChosen) {
  MapRun run(Answers({"", "", "", "", "", ""}) + "{Esc}\n");
  run.choices = {ModelKind::Nonlinear, false};
  run.Show();
  EXPECT_EQ(testing_support::TextOf(run.At(4), 23, 1, 13), "Modello [2]: ");
  EXPECT_EQ(testing_support::TextOf(run.At(5), 24, 1, 27), "Binario, 0.72 m (S/N) [N]: ");
  EXPECT_EQ(GraphicsTextAt(run.At(kMapLine), 1, 10, 31), "modello completo, senza binario");
  EXPECT_EQ(run.choices.model, ModelKind::Nonlinear);
  EXPECT_FALSE(run.choices.trackLimit);
  MapRun other(Answers({"", "", "", "", "1", "S"}) + "{Esc}\n");
  other.choices = {ModelKind::Nonlinear, false};
  other.Show();
  EXPECT_EQ(other.choices.model, ModelKind::Linear);
  EXPECT_TRUE(other.choices.trackLimit);
  // A wrong answer to the track's question, then a right one.
  MapRun wrong(Answers({"", "", "", "", "", "x", "s"}) + "{Esc}\n");
  wrong.Show();
  EXPECT_EQ(testing_support::TextOf(wrong.At(6), 25, 1, 12), "Scrivi S o N");
  EXPECT_EQ(wrong.m.pc.screen().mode(), pc::ScreenMode::Graphics);
}

TEST(RecoveryMapPage, MLeavesForTheMenuFromEveryPromptAndFromTheMap) {
  for (int field = 0; field <= 5; ++field) {
    SCOPED_TRACE(field);
    std::string script;
    for (int f = 0; f < field; ++f) script += "{Enter}\n";
    MapRun run(script + (field % 2 == 0 ? "M" : " m ") + "{Enter}\n");
    run.Show();
    EXPECT_EQ(run.m.pc.screen().mode(), pc::ScreenMode::Text);
    EXPECT_TRUE(run.runs.empty());
    EXPECT_TRUE(run.m.ScriptUsedUp());
  }
  for (const char* key : {"M", "m"}) {
    MapRun run(kDefaults + "{Right}" + key + "\n");
    run.Show();
    EXPECT_TRUE(run.runs.empty());
    EXPECT_TRUE(run.m.ScriptUsedUp());
  }
}

TEST(RecoveryMapPage, ACellsRunThatAsksForTheMenuLeavesTheMap) {
  MapRun run(kDefaults + "{Enter}\n");
  ShowRecoveryMap(
      run.m.pc, {}, core::lab::LessonGains(), run.choices,
      [&](const LabRunOptions& o) {
        run.runs.push_back(o);
        return false;
      },
      1);
  EXPECT_EQ(run.runs.size(), 1u);
  EXPECT_TRUE(run.m.ScriptUsedUp());
}

TEST(RecoveryMapPage, TheFullModelRecoversFromFewerLargeStartsThanTheLinearOne) {
  int stabilised[2] = {}, large[2] = {};
  for (const ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    const int i = model == ModelKind::Linear ? 0 : 1;
    MapRun run(Answers({"-30", "30", "-30", "30", i == 0 ? "1" : "2", ""}) + "{Esc}\n");
    run.Show(core::lab::LessonGains(), 0);
    const RecoveryMapSettings s = SettingsFor(model, -30, 30, -30, 30);
    KeepShot(run.At(kMapLine), i == 0 ? "map-linear-30" : "map-full-30");
    stabilised[i] = StabilisedOnScreen(run.At(kMapLine), s, false);
    large[i] = StabilisedOnScreen(run.At(kMapLine), s, true);
  }
  EXPECT_GT(large[0], 0);
  EXPECT_LT(large[1], large[0]);
  EXPECT_LT(stabilised[1], stabilised[0]);
}

TEST(RecoveryMapPage, TheNarrowestAndTheWidestRangesAreLabelledReadablyAndTheStatusRowFits) {
  const struct {
    std::vector<std::string> answers;
    std::string across;  // the numbers under the map
    std::string status;  // the start of the status row, at the centre cell
  } cases[] = {
      // A tenth of a degree across (cells of 0.0016): two decimals; 360 up: 7.5 a cell.
      {{"89.9", "90", "-180", "180", "", ""},
       "89.9 89.92 89.94 89.96 89.98 90",
       "+89.95\xF8 +3.8\xF8  caduto (binario)"},
      // 180 across: every 25; half a degree up: two decimals.
      {{"-90", "90", "-3", "-2.5", "", ""}, "-75 -50 -25 0 25 50 75", "+1.4\xF8 -2.74\xF8  stabilizzato a 0.00 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers[0]);
    MapRun run(Answers(c.answers) + "{Esc}\n");
    run.Show();
    const pc::Screen& map = run.At(kMapLine);
    KeepShot(map, "map-range-" + c.answers[0]);
    std::string across, word;
    std::istringstream words(GraphicsTextAt(map, 21, 1, 40));
    while (words >> word) across += (across.empty() ? "" : " ") + word;
    EXPECT_EQ(across, c.across);
    const std::string status = GraphicsTextAt(map, 25, 1, 40);
    EXPECT_EQ(status.substr(0, c.status.size()), c.status);
  }
}

// The keys that take the cursor from one cell to another.
std::string KeysBetween(std::pair<int, int> from, std::pair<int, int> to) {
  std::string keys;
  for (int c = from.first; c < to.first; ++c) keys += "{Right}";
  for (int c = from.first; c > to.first; --c) keys += "{Left}";
  for (int r = from.second; r < to.second; ++r) keys += "{Up}";
  for (int r = from.second; r > to.second; --r) keys += "{Down}";
  return keys;
}

std::string Seconds(const core::lab::RunOutcome& o) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", (o.checks - 1) * 0.05);
  return text;
}

TEST(RecoveryMapPage, TheStatusRowSaysHowTheCellsRunEndsAndWhyItFell) {
  // The slow law's map has cells of every end; the first cell of each kind, in row order.
  const core::lab::Vector6 gains = SlowLaw();
  RecoveryMapSettings s = SettingsFor(ModelKind::Linear);
  s.run.gains = gains;
  const std::pair<int, int> start = CellOf(s, -5, 5);
  struct Wanted {
    core::RunEnd end;
    core::FallTest fall;
    std::string words;
  } wanted[] = {
      {core::RunEnd::Stabilised, core::FallTest::None, "stabilizzato a "},
      {core::RunEnd::Fallen, core::FallTest::Track, "caduto (binario) a "},
      {core::RunEnd::TimeLimit, core::FallTest::None, "tempo limite (160 s)"},
  };
  for (const Wanted& w : wanted) {
    SCOPED_TRACE(w.words);
    std::optional<std::pair<int, int>> cell;
    for (int row = 0; row < kMapRows && !cell; ++row) {
      for (int column = 0; column < kMapColumns && !cell; ++column) {
        const core::lab::RunOutcome o = core::lab::CellOutcome(s, column, row);
        if (o.end == w.end && o.fall == w.fall) cell = std::pair{column, row};
      }
    }
    ASSERT_TRUE(cell.has_value());
    MapRun run(kDefaults + KeysBetween(start, *cell) + "\n{Esc}\n");
    run.Show(gains, 0);
    const core::lab::RunOutcome o = core::lab::CellOutcome(s, cell->first, cell->second);
    std::string expected = CellText(s, cell->first, cell->second) + "  " + w.words;
    if (w.end != core::RunEnd::TimeLimit) expected += Seconds(o);
    EXPECT_EQ(GraphicsTextAt(run.At(kMapLine + 1), 25, 1, static_cast<int>(expected.size())), expected);
  }
}

TEST(RecoveryMapPage, AStatusTooLongForTheRowLeavesOutWhyTheRunFell) {
  // Two decimals both ways: the angles take 16 columns, and with the reason of the fall the row
  // would take more than 40.
  MapRun run(Answers({"89.9", "90", "179.5", "180", "", ""}) + "{Esc}\n");
  run.Show();
  const RecoveryMapSettings s = SettingsFor(ModelKind::Linear, 89.9, 90, 179.5, 180);
  const core::lab::RunOutcome o = core::lab::CellOutcome(s, kMapColumns / 2, kMapRows / 2);
  ASSERT_EQ(o.end, core::RunEnd::Fallen);
  char angles[64];
  std::snprintf(angles, sizeof angles, "%+.2f\xF8 %+.2f\xF8", core::lab::ColumnAngle(s, kMapColumns / 2),
                core::lab::RowAngle(s, kMapRows / 2));
  const std::string expected = std::string(angles) + " caduto a " + Seconds(o);
  EXPECT_EQ(GraphicsTextAt(run.At(kMapLine), 25, 1, 40), expected + std::string(40 - expected.size(), ' '));
}

// --- The cursor ---

TEST(RecoveryMapPage, TheCursorPicksTheCellItStandsOnAndStopsAtTheEdges) {
  const RecoveryMapSettings s = SettingsFor(ModelKind::Linear);
  const auto [startColumn, startRow] = CellOf(s, -5, 5);
  const struct {
    std::string keys;
    int column;
    int row;
  } cases[] = {
      {"", startColumn, startRow},
      {"{Left}{Left}{Left}", startColumn - 3, startRow},
      {"{Right}{Up}{Up}", startColumn + 1, startRow + 2},
      {"{Down}{Down}{Down}{Down}{Left}", startColumn - 1, startRow - 4},
      {"{Up}{Down}{Left}{Right}", startColumn, startRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    MapRun run(kDefaults + c.keys + "{Enter}\n{Esc}\n");
    run.Show();
    ASSERT_EQ(run.runs.size(), 1u);
    const LabRunOptions& o = run.runs[0];
    EXPECT_EQ(o.start.angle1, core::lab::ColumnAngle(s, c.column));
    EXPECT_EQ(o.start.angle2, core::lab::RowAngle(s, c.row));
    EXPECT_EQ(o.start.position, 0);
    EXPECT_EQ(o.start.velocity, 0);
    EXPECT_EQ(o.start.rate1, 0);
    EXPECT_EQ(o.start.rate2, 0);
    EXPECT_EQ(o.gains, core::lab::LessonGains());
    EXPECT_TRUE(o.trackLimit);
    // The status row names the cell the cursor frames: black one pixel outside its corners.
    const pc::Screen& before = run.At(kMapLine + 1);
    EXPECT_EQ(GraphicsTextAt(before, 25, 1, 11), CellText(s, c.column, c.row));
    const int left = kMapLeft + c.column * kCellWidth - 1, top = kMapTop + (kMapRows - 1 - c.row) * kCellHeight - 1;
    for (const auto& [x, y] : {std::pair{left, top}, {left + kCellWidth + 1, top + kCellHeight + 1}}) {
      EXPECT_EQ(before.Pixel(x, y), kBlack);
    }
  }
}

TEST(RecoveryMapPage, TheCursorStopsAtEveryEdgeOfTheMap) {
  const RecoveryMapSettings s = SettingsFor(ModelKind::Linear);
  const auto repeat = [](const std::string& key, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += key;
    return keys;
  };
  const struct {
    std::string keys;
    int column;
    int row;
  } cases[] = {
      {repeat("{Left}", 70) + repeat("{Down}", 50), 0, 0},
      {repeat("{Right}", 70) + repeat("{Up}", 50), kMapColumns - 1, kMapRows - 1},
  };
  for (const auto& c : cases) {
    MapRun run(kDefaults + c.keys + "\n{Enter}\n{Esc}\n");
    run.Show();
    ASSERT_EQ(run.runs.size(), 1u);
    EXPECT_EQ(run.runs[0].start.angle1, core::lab::ColumnAngle(s, c.column));
    EXPECT_EQ(run.runs[0].start.angle2, core::lab::RowAngle(s, c.row));
    KeepShot(run.At(kMapLine + 1), "map-corner-" + std::to_string(c.column));
  }
}

TEST(RecoveryMapPage, MovingTheCursorAwayLeavesTheMapAsItWas) {
  // Out and back again: the map shows what it showed before the moves.
  MapRun run(kDefaults + "{Esc}{Esc}\n");
  MapRun moved(kDefaults + "{Up}{Left}{Up}{Left}{Down}{Down}{Right}{Right}\n{Esc}\n");
  run.Show();
  moved.Show();
  const pc::Screen& a = run.At(kMapLine);
  const pc::Screen& b = moved.At(kMapLine + 1);
  EXPECT_TRUE(std::equal(a.memory().begin(), a.memory().end(), b.memory().begin()));
}

TEST(RecoveryMapPage, AfterTheRunOfACellTheMapIsShownAgainAsItWas) {
  MapRun run(kDefaults + "{Right}\n{Enter}\n{Esc}\n");
  ShowRecoveryMap(
      run.m.pc, {}, core::lab::LessonGains(), run.choices,
      [&](const LabRunOptions& o) {
        run.runs.push_back(o);
        // A run's page of its own, and keys left behind.
        run.m.pc.SelectTextScreen();
        run.m.pc.Print("una corsa");
        run.m.pc.keyboard().Type(pc::Key::Extended(pc::scan::kLeft));
        return true;
      },
      1);
  ASSERT_EQ(run.runs.size(), 1u);
  const pc::Screen& before = run.At(kMapLine + 1);  // at the Enter
  const pc::Screen& after = run.At(kMapLine + 2);   // back from the run, at the Esc
  ASSERT_EQ(after.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(after.palette(), before.palette());
  EXPECT_EQ(after.graphicsBackground(), before.graphicsBackground());
  EXPECT_TRUE(std::equal(before.memory().begin(), before.memory().end(), after.memory().begin()));
}

// --- Computing ---

TEST(RecoveryMapPage, TheMapIsDrawnRowByRowUnderAProgressBarAndEscStopsIt) {
  // The headless clock moves a millisecond at each row's poll of the keyboard: 20 ms after the
  // last answer the map is some way through.
  MapRun run(kDefaults + "@+20 {Esc}\n{Enter}\n");
  run.Show(core::lab::LessonGains(), 2);
  ASSERT_GE(run.m.frontend.typed.size(), kMapLine + 1);
  const pc::Screen& midway = run.At(kMapLine);
  KeepShot(midway, "map-computing");
  ASSERT_EQ(midway.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(GraphicsTextAt(midway, 25, 1, 23), "calcolo, Esc interrompe");
  // The rows done from the bottom, and as much of the bar.
  int rowsDrawn = 0;
  while (rowsDrawn < kMapRows && CellDrawn(midway, 0, rowsDrawn)) ++rowsDrawn;
  EXPECT_GT(rowsDrawn, 5);
  EXPECT_LT(rowsDrawn, kMapRows - 5);
  for (int row = rowsDrawn; row < kMapRows; ++row) EXPECT_FALSE(CellDrawn(midway, 0, row)) << row;
  int barFilled = 0;
  while (midway.Pixel(193 + barFilled, 196) == kStabilisedColour) ++barFilled;
  EXPECT_NEAR(barFilled, 118.0 * rowsDrawn / kMapRows, 3);
  EXPECT_EQ(midway.Pixel(310, 196), kBlack);
  EXPECT_EQ(midway.Pixel(311, 196), kWhite);
  // Esc left the page: nothing run, and the line after it never typed.
  EXPECT_TRUE(run.runs.empty());
  EXPECT_EQ(run.m.frontend.typed.size(), kMapLine + 1);
}

TEST(RecoveryMapPage, AnInvalidLawIsSaidAndNothingIsAsked) {
  core::lab::Vector6 gains = core::lab::LessonGains();
  gains(4) = std::numeric_limits<double>::quiet_NaN();
  MapRun run("x\n");
  run.Show(gains);
  ASSERT_EQ(run.m.frontend.typed.size(), 1u);
  EXPECT_EQ(testing_support::TextOf(run.At(0), 3, 2, 28), "legge o parametri non validi");
  EXPECT_TRUE(run.runs.empty());
  EXPECT_TRUE(run.m.ScriptUsedUp());
}

}  // namespace
}  // namespace lab
