// What a run did, check by check: plain data that the run fills in when it is given one, for
// whoever keeps, replays or checks runs. A run given none does exactly what it always does.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Run.h"

namespace core {

// One check of a run, and the force asked for after it.
struct CheckEntry {
  int number = 0;         // 1 for the check at t = 0
  float t = 0;            // simulated time at the check, s
  State x{};              // the state at the check
  bool hasForce = false;  // false at the last check of a run that ended stabilised or fallen
  float forceN = 0;       // the force for the next step, N (at the time limit asked for, never applied)
  std::string typedKgp;   // in a game, the text the player typed (kilograms-force), code page 437
  // In a laboratory run with an observer, at the checks where the law acted: the sensors'
  // measurements of x1, x3, x5 and the estimate of the state.
  bool observed = false;
  std::array<float, 3> measured{};
  State estimate{};
  float disturbanceN = 0;  // in a run with a random force, the one added over the next step, N
};

struct RunLog {
  SimulationRecord start;          // parameters, start values, mode and gains as the run began
  std::vector<CheckEntry> checks;  // in order, the last one ending the run
  RunEnd end = RunEnd::None;       // Stabilised, Fallen or TimeLimit once the run has ended
  FallTest fall = FallTest::None;  // for a fall, the test that found it
  int hundredthsCount = 0;         // 5 for every check made
};

// Writes the run's end into its log: how it ended, the fall test of a fall, its hundredths.
inline void EndLog(RunLog& log, RunEnd end, const RunState& run) {
  log.end = end;
  log.fall = end == RunEnd::Fallen ? run.fall : FallTest::None;
  log.hundredthsCount = run.hundredthsCount;
}

}  // namespace core
