// The map of recovery: for a law and a model, the outcome of the run from every start of a grid
// of the two rods' angles, the cart at rest at the centre and the rods without rate.
#pragma once

#include <span>
#include <vector>

#include "core/LabRun.h"

namespace core::lab {

struct RecoveryMapSettings {
  LabRunOptions run;        // model, parameters, gains and options; its start is set per cell
  double angle1From = -15;  // rod 1, degrees, the left edge of the first column
  double angle1To = 15;     // rod 1, degrees, the right edge of the last column
  double angle2From = -15;  // rod 2, degrees, the edge of row 0
  double angle2To = 15;     // rod 2, degrees, the far edge of the last row
  int columns = 64;         // cells across rod 1's range
  int rows = 48;            // cells across rod 2's range
};

inline constexpr int kMaxMapCells = 1 << 20;

// Ranges finite and not empty, at least one cell each way, no more than kMaxMapCells cells.
bool SettingsAreValid(const RecoveryMapSettings& settings);

// The start angle (degrees) at the centre of a column (rod 1) or of a row (rod 2).
double ColumnAngle(const RecoveryMapSettings& settings, int column);
double RowAngle(const RecoveryMapSettings& settings, int row);

// The run from the centre of one cell.
RunOutcome CellOutcome(const RecoveryMapSettings& settings, int column, int row);
// The run of a cell: the settings' run from the cell's angles, the cart at rest in the centre.
LabRunOptions CellOptions(const RecoveryMapSettings& settings, int column, int row);

// The map, filled a row at a time so that a page can show its progress and yield between rows,
// or the whole at once across threads; the result is the same whatever the order and the threads.
class RecoveryMap {
 public:
  explicit RecoveryMap(const RecoveryMapSettings& settings);  // settings must be valid

  const RecoveryMapSettings& Settings() const { return settings_; }
  int RowsDone() const { return rowsDone_; }
  bool Done() const { return rowsDone_ == settings_.rows; }

  // Computes the next row; nothing once the map is done.
  void ComputeNextRow();
  // Computes every row not yet done on `threads` threads (0: as many as the machine has; always
  // one in a browser build without threads).
  void ComputeRest(int threads);

  // A cell of a row not yet done holds a default outcome of 0 checks.
  const RunOutcome& At(int column, int row) const;
  // Stabilised cells of the rows done.
  int StabilisedCount() const;

 private:
  // Of rows first to end (not included): the starts of their cells' runs, and their cells.
  std::vector<StartState> StartsOfRows(int first, int end) const;
  std::span<RunOutcome> CellsOfRows(int first, int end);

  RecoveryMapSettings settings_;
  std::vector<RunOutcome> cells_;  // row by row
  int rowsDone_ = 0;
};

}  // namespace core::lab
