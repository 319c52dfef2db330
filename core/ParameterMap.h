// The map of robustness: for a law (and its observer) designed on one pendulum, the outcome of
// the run from one start on the pendulums whose two parameters are the design's times the
// factors of a grid, everything else as the run's options say.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/LabRun.h"

namespace core::lab {

// A mass or a length of the pendulum that a map's axis changes.
enum class PendulumParameter { Length1, Length2, CartMass, Mass1, Mass2 };

inline constexpr PendulumParameter kPendulumParameters[] = {PendulumParameter::Length1, PendulumParameter::Length2,
                                                            PendulumParameter::CartMass, PendulumParameter::Mass1,
                                                            PendulumParameter::Mass2};

// Its words in the laboratory's Italian: "lunghezza asta 1", ..., "massa carrello", ...
std::string_view ParameterName(PendulumParameter parameter);

double& FactorOf(ParameterFactors& factors, PendulumParameter parameter);
double FactorOf(const ParameterFactors& factors, PendulumParameter parameter);

struct ParameterMapSettings {
  LabRunOptions run;  // law, model, start (the game's), options, the factors of the other parameters
  PendulumParameter across = PendulumParameter::Length1;  // the columns' parameter
  PendulumParameter down = PendulumParameter::Mass2;      // the rows'
  double acrossFrom = 0.5;                                // factor at the left edge of the first column
  double acrossTo = 1.5;                                  // at the right edge of the last
  double downFrom = 0.5;                                  // at the edge of row 0
  double downTo = 1.5;                                    // at the far edge of the last row
  int columns = 64;
  int rows = 48;
};

// Two different parameters, ranges of finite positive factors and not empty, at least one cell
// each way and no more than kMaxMapCells (the map of start angles' limit) in all.
bool SettingsAreValid(const ParameterMapSettings& settings);

// The factor at the centre of a column or of a row.
double ColumnFactor(const ParameterMapSettings& settings, int column);
double RowFactor(const ParameterMapSettings& settings, int row);

// The cell whose area holds the factors of the design's pendulum, (1, 1), on the map's two
// axes (the far edge of a range is its last cell's); nothing when the ranges leave it out.
struct MapCell {
  int column = 0;
  int row = 0;
  bool operator==(const MapCell&) const = default;
};
std::optional<MapCell> NominalCell(const ParameterMapSettings& settings);

// The run of a cell: the settings' run on the pendulum of the cell's factors. Every cell draws
// the same noise from the run's seed, so that the cells differ by their pendulums alone.
LabRunOptions CellOptions(const ParameterMapSettings& settings, int column, int row);
RunOutcome CellOutcome(const ParameterMapSettings& settings, int column, int row);

// Filled a row at a time or across threads, as the map of start angles; the result is the same
// whatever the order and the threads.
class ParameterMap {
 public:
  explicit ParameterMap(const ParameterMapSettings& settings);  // settings must be valid

  const ParameterMapSettings& Settings() const { return settings_; }
  int RowsDone() const { return rowsDone_; }
  bool Done() const { return rowsDone_ == settings_.rows; }

  void ComputeNextRow();
  // Every row not yet done on `threads` threads (0: as many as the machine has).
  void ComputeRest(int threads);

  // A cell of a row not yet done holds a default outcome of 0 checks.
  const RunOutcome& At(int column, int row) const;
  int StabilisedCount() const;

 private:
  // The options of the cells of rows first to end (not included), row by row, and their cells.
  std::vector<LabRunOptions> RunsOfRows(int first, int end) const;
  std::span<RunOutcome> CellsOfRows(int first, int end);

  ParameterMapSettings settings_;
  std::vector<RunOutcome> cells_;  // row by row
  int rowsDone_ = 0;
};

}  // namespace core::lab
