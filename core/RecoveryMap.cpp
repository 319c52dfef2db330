// The map of recovery, row by row or across threads; every cell is an independent run.
#include "core/RecoveryMap.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <thread>
#define PALINDRETO_MAP_THREADS 1
#endif

namespace core::lab {

bool SettingsAreValid(const RecoveryMapSettings& s) {
  // Equal ends are refused, but a range may run backwards (From above To); the cell angles then
  // fall as the index grows.
  const bool finite = std::isfinite(s.angle1From) && std::isfinite(s.angle1To) && std::isfinite(s.angle2From) &&
                      std::isfinite(s.angle2To);
  // The limit is tested by division, as columns * rows could overflow an int. rows >= 1 comes
  // earlier in the chain, so the divisor is never zero. With 48 rows, up to 1048576 / 48 = 21845
  // columns pass.
  return finite && s.angle1From != s.angle1To && s.angle2From != s.angle2To && s.columns >= 1 && s.rows >= 1 &&
         s.columns <= kMaxMapCells / s.rows;
}

// The half puts the angle at the cell's centre: from -15 to 15 in 64 columns, column 0 gives
// -14.765625 and column 63 gives 14.765625, so the ends of the range are never run themselves.
double ColumnAngle(const RecoveryMapSettings& s, int column) {
  return s.angle1From + (column + 0.5) * (s.angle1To - s.angle1From) / s.columns;
}

double RowAngle(const RecoveryMapSettings& s, int row) {
  return s.angle2From + (row + 0.5) * (s.angle2To - s.angle2From) / s.rows;
}

LabRunOptions CellOptions(const RecoveryMapSettings& s, int column, int row) {
  LabRunOptions o = s.run;
  // Whatever start the settings' run carries is dropped here, so that only the two angles differ
  // from a default start.
  o.start = StartState{};
  o.start.angle1 = ColumnAngle(s, column);
  o.start.angle2 = RowAngle(s, row);
  return o;
}

RunOutcome CellOutcome(const RecoveryMapSettings& s, int column, int row) {
  return RunOutcomeOf(CellOptions(s, column, row));
}

RecoveryMap::RecoveryMap(const RecoveryMapSettings& settings) : settings_(settings) {
  assert(SettingsAreValid(settings));
  cells_.resize(static_cast<std::size_t>(settings_.columns) * static_cast<std::size_t>(settings_.rows));
}

// Row by row, the same order as cells_, so that the start at index i belongs to the cell at index
// i of CellsOfRows for the same rows.
std::vector<StartState> RecoveryMap::StartsOfRows(int first, int end) const {
  std::vector<StartState> starts;
  starts.reserve(static_cast<std::size_t>(end - first) * static_cast<std::size_t>(settings_.columns));
  for (int row = first; row < end; ++row) {
    for (int column = 0; column < settings_.columns; ++column)
      starts.push_back(CellOptions(settings_, column, row).start);
  }
  return starts;
}

// A view into cells_, which is sized once in the constructor; resizing it would leave the view
// dangling.
std::span<RunOutcome> RecoveryMap::CellsOfRows(int first, int end) {
  const auto columns = static_cast<std::size_t>(settings_.columns);
  return std::span(cells_).subspan(static_cast<std::size_t>(first) * columns,
                                   static_cast<std::size_t>(end - first) * columns);
}

void RecoveryMap::ComputeNextRow() {
  if (Done()) return;
  RunOutcomesFrom(settings_.run, StartsOfRows(rowsDone_, rowsDone_ + 1), CellsOfRows(rowsDone_, rowsDone_ + 1));
  ++rowsDone_;
}

void RecoveryMap::ComputeRest(int threads) {
  // Every cell not yet done at once, so that the runs side by side never wait for the end of a
  // row; each worker takes the next cell not yet taken, and each cell is written by one only.
  const std::vector<StartState> starts = StartsOfRows(rowsDone_, settings_.rows);
  const std::span<RunOutcome> cells = CellsOfRows(rowsDone_, settings_.rows);
  // Shared by all workers as the index of the next run to take. The lambda holds it, the starts
  // and the cells by reference, so every worker must be joined before this function returns.
  std::atomic<std::size_t> next{0};
  const auto work = [&] { RunOutcomesFrom(settings_.run, starts, cells, next); };
#ifdef PALINDRETO_MAP_THREADS
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // A thread for fewer runs than its lanes would only wait for them.
  threads = std::min(threads, std::max(1, static_cast<int>(starts.size() / kLanes)));
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(std::max(0, threads - 1)));
  // Counts from 1 because the calling thread is itself a worker: 4 threads start 3 here.
  for (int i = 1; i < threads; ++i) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
#else
  (void)threads;
  work();
#endif
  // Set only after all the work has ended, since Done and StabilisedCount take the rows below it
  // as computed.
  rowsDone_ = settings_.rows;
}

const RunOutcome& RecoveryMap::At(int column, int row) const {
  assert(column >= 0 && column < settings_.columns && row >= 0 && row < settings_.rows);
  // With 64 columns, column 3 of row 2 is element 2 * 64 + 3 = 131.
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(settings_.columns) +
                static_cast<std::size_t>(column)];
}

int RecoveryMap::StabilisedCount() const {
  const int rows = rowsDone_;
  int count = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < settings_.columns; ++column) count += At(column, row).end == RunEnd::Stabilised;
  }
  return count;
}

}  // namespace core::lab
