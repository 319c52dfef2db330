// The map of robustness, row by row or across threads; every cell is an independent run.
#include "core/ParameterMap.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#include "core/RecoveryMap.h"

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <thread>
// Defined for native builds and for Emscripten with pthreads; without it ComputeRest ignores its
// thread count and runs everything on the calling thread.
#define PALINDRETO_MAP_THREADS 1
#endif

namespace core::lab {
namespace {

// from may exceed to, which makes the axis run downwards; only equal ends are refused, as
// CellOfOne divides by their difference.
bool PositiveRange(double from, double to) {
  return std::isfinite(from) && std::isfinite(to) && from > 0 && to > 0 && from != to;
}

// The cell of [from, to] in `cells` equal parts that holds 1, or nothing.
std::optional<int> CellOfOne(double from, double to, int cells) {
  // With 0.5 to 1.5 in 64 cells this is 0.5 / 1 * 64 = 32, so cell 32; a reversed range works too,
  // both differences changing sign.
  const double position = (1 - from) / (to - from) * cells;
  // Written as a negation so that a NaN position also gives nothing.
  if (!(position >= 0 && position <= cells)) return std::nullopt;
  // A range that ends at 1 gives position == cells, one past the last index, hence the clamp.
  return std::min(cells - 1, static_cast<int>(std::floor(position)));
}

}  // namespace

std::string_view ParameterName(PendulumParameter parameter) {
  switch (parameter) {
    case PendulumParameter::Length1:
      return "lunghezza asta 1";
    case PendulumParameter::Length2:
      return "lunghezza asta 2";
    case PendulumParameter::CartMass:
      return "massa carrello";
    case PendulumParameter::Mass1:
      return "massa sfera 1";
    case PendulumParameter::Mass2:
      return "massa sfera 2";
  }
  return "";
}

double& FactorOf(ParameterFactors& f, PendulumParameter parameter) {
  switch (parameter) {
    case PendulumParameter::Length1:
      return f.length1;
    case PendulumParameter::Length2:
      return f.length2;
    case PendulumParameter::CartMass:
      return f.cartMass;
    case PendulumParameter::Mass1:
      return f.mass1;
    case PendulumParameter::Mass2:
      // Mass2 shares the final return, so every path yields a valid reference.
      break;
  }
  return f.mass2;
}

// Works on a copy so that the choice of field stays in the other overload alone.
double FactorOf(const ParameterFactors& f, PendulumParameter parameter) {
  ParameterFactors copy = f;
  return FactorOf(copy, parameter);
}

bool SettingsAreValid(const ParameterMapSettings& s) {
  // The order matters: rows >= 1 is tested before the division by rows, and dividing the limit
  // avoids the overflow that columns * rows could have.
  return s.across != s.down && PositiveRange(s.acrossFrom, s.acrossTo) && PositiveRange(s.downFrom, s.downTo) &&
         s.columns >= 1 && s.rows >= 1 && s.columns <= kMaxMapCells / s.rows;
}

double ColumnFactor(const ParameterMapSettings& s, int column) {
  // The half puts the factor at the cell's centre: for 0.5 to 1.5 in 64 columns, column 0 has
  // 0.5078125 and column 32 has 1.0078125, so the nominal cell need not run at exactly 1.
  return s.acrossFrom + (column + 0.5) * (s.acrossTo - s.acrossFrom) / s.columns;
}

double RowFactor(const ParameterMapSettings& s, int row) {
  return s.downFrom + (row + 0.5) * (s.downTo - s.downFrom) / s.rows;
}

std::optional<MapCell> NominalCell(const ParameterMapSettings& s) {
  const auto column = CellOfOne(s.acrossFrom, s.acrossTo, s.columns);
  const auto row = CellOfOne(s.downFrom, s.downTo, s.rows);
  if (!column || !row) return std::nullopt;
  return MapCell{*column, *row};
}

LabRunOptions CellOptions(const ParameterMapSettings& s, int column, int row) {
  LabRunOptions o = s.run;
  // The axes' factors replace those in s.run rather than multiplying them; the other factors stay
  // as given.
  FactorOf(o.factors, s.across) = ColumnFactor(s, column);
  FactorOf(o.factors, s.down) = RowFactor(s, row);
  return o;
}

RunOutcome CellOutcome(const ParameterMapSettings& s, int column, int row) {
  return RunOutcomeOf(CellOptions(s, column, row));
}

ParameterMap::ParameterMap(const ParameterMapSettings& settings) : settings_(settings) {
  // The assert vanishes under NDEBUG, so the caller has to check the settings beforehand.
  assert(SettingsAreValid(settings));
  cells_.resize(static_cast<std::size_t>(settings_.columns) * static_cast<std::size_t>(settings_.rows));
}

// Same row-by-row order as CellsOfRows, so that run i of the list belongs to cell i of the span.
std::vector<LabRunOptions> ParameterMap::RunsOfRows(int first, int end) const {
  std::vector<LabRunOptions> runs;
  runs.reserve(static_cast<std::size_t>(end - first) * static_cast<std::size_t>(settings_.columns));
  for (int row = first; row < end; ++row) {
    for (int column = 0; column < settings_.columns; ++column) runs.push_back(CellOptions(settings_, column, row));
  }
  return runs;
}

std::span<RunOutcome> ParameterMap::CellsOfRows(int first, int end) {
  const auto columns = static_cast<std::size_t>(settings_.columns);
  // For 64 columns, rows 2 to 3 are the 64 cells from index 128.
  return std::span(cells_).subspan(static_cast<std::size_t>(first) * columns,
                                   static_cast<std::size_t>(end - first) * columns);
}

void ParameterMap::ComputeNextRow() {
  if (Done()) return;
  // Counts within this row's list, not the whole map, so it starts from 0 at each call.
  std::atomic<std::size_t> next{0};
  RunOutcomesOf(RunsOfRows(rowsDone_, rowsDone_ + 1), CellsOfRows(rowsDone_, rowsDone_ + 1), next);
  ++rowsDone_;
}

void ParameterMap::ComputeRest(int threads) {
  // Every cell not yet done at once, as the map of start angles computes them: the full model's
  // runs side by side never wait for the end of a row; each worker takes the next cell not yet
  // taken, and each cell is written by one only.
  const std::vector<LabRunOptions> runs = RunsOfRows(rowsDone_, settings_.rows);
  const std::span<RunOutcome> cells = CellsOfRows(rowsDone_, settings_.rows);
  std::atomic<std::size_t> next{0};
  // Captures by reference: all workers share one counter, and the locals must outlive every
  // thread.
  const auto work = [&] { RunOutcomesOf(runs, cells, next); };
#ifdef PALINDRETO_MAP_THREADS
  // hardware_concurrency may return 0 when the count is unknown; the max keeps at least one
  // thread.
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // A thread for fewer runs than its lanes would only wait for them.
  threads = std::min(threads, std::max(1, static_cast<int>(runs.size() / kLanes)));
  if (threads > 1) {
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    // Starts at 1 because the calling thread is itself a worker, through the work() below.
    for (int i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    // Joining comes before rowsDone_ changes, so that rows count as done only once their outcomes
    // are written.
    for (std::thread& w : workers) w.join();
    rowsDone_ = settings_.rows;
    return;
  }
#else
  (void)threads;
#endif
  work();
  rowsDone_ = settings_.rows;
}

const RunOutcome& ParameterMap::At(int column, int row) const {
  assert(column >= 0 && column < settings_.columns && row >= 0 && row < settings_.rows);
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(settings_.columns) +
                static_cast<std::size_t>(column)];
}

// Stops at rowsDone_, so cells still holding their default outcome are never counted; each
// comparison adds 0 or 1.
int ParameterMap::StabilisedCount() const {
  int count = 0;
  for (int row = 0; row < rowsDone_; ++row) {
    for (int column = 0; column < settings_.columns; ++column) count += At(column, row).end == RunEnd::Stabilised;
  }
  return count;
}

}  // namespace core::lab
