// The run's check and step, in the order every run makes them.
#include "core/Run.h"

namespace core {

RunState StartRun(const SimulationRecord& record) {
  RunState run;
  run.x = InitialState(record);
  return run;
}

RunEnd Check(const SimulationRecord& record, RunState& run, bool trackLimitApplies) {
  run.hundredthsCount += 5;
  if (IsStabilised(run.x)) return RunEnd::Stabilised;
  run.fall = WhichFall(record, run.x, trackLimitApplies);
  return run.fall == FallTest::None ? RunEnd::None : RunEnd::Fallen;
}

RunEnd Advance(const SimulationRecord& record, RunState& run, float u) {
  // The force of the check at 160 s is asked for but never applied.
  if (run.t - kTimeLimitSeconds >= 0) return RunEnd::TimeLimit;
  GillStep(record, kCoefficients, run.x, run.q, run.t, u);
  return RunEnd::None;
}

}  // namespace core
