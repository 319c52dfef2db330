// A laboratory run made into its record.
#include "records/LabRecord.h"

#include <cmath>

namespace records {

// Returns nothing only when the run is unobserved and its random force is exactly zero. A run with
// a random force alone still gets conditions, holding just the force and the seed: the observer
// and the sensor noises are filled in only for an observed run.
std::optional<SensingConditions> SensingOf(const core::lab::LabRunOptions& options,
                                           const std::optional<ObserverConditions>& observer) {
  if (!options.observed && options.noise.disturbanceKgp == 0) return std::nullopt;
  SensingConditions s;
  const core::lab::NoiseSettings& noise = options.noise;
  if (options.observed) {
    s.observer = observer.value_or(ObserverConditions{});
    // Replaces whatever gains the caller's description carries, so the record holds those in the
    // run's options even when no description was given.
    s.observer->gains = options.observerGains;
    s.positionMetres = static_cast<float>(noise.positionMetres);
    s.angle1Degrees = static_cast<float>(noise.angle1Degrees);
    s.angle2Degrees = static_cast<float>(noise.angle2Degrees);
  }
  s.disturbanceKgp = static_cast<float>(noise.disturbanceKgp);
  s.seed = noise.seed;
  return s;
}

std::optional<core::SimulationRecord> DesignOf(const core::lab::LabRunOptions& options) {
  if (options.factors.AllOne()) return std::nullopt;
  return core::lab::DesignRecordOf(options);
}

RunRecord RecordOfLabRun(const core::lab::LabRun& run, const core::lab::LabRunOptions& options,
                         std::string_view version, const DateTime& when,
                         const std::optional<ObserverConditions>& observer) {
  RunRecord record;
  record.version = std::string(version);
  record.when = when;
  record.mode = Mode::Lab;
  core::SimulationRecord model = core::lab::ModelRecordOf(options);
  model.runMode = RunModeOf(Mode::Lab);
  // Set before the copy into the record; the local model is read again below for the force at the
  // time limit.
  model.feedbackGains = core::lab::ToGameGains(options.gains);
  record.model = model;
  record.hasGains = true;
  LabConditions lab;
  lab.fullModel = options.model == core::lab::ModelKind::Nonlinear;
  // An infinite limit is not stored: the field keeps its default.
  if (std::isfinite(options.forceLimitKgp)) lab.forceLimitKgp = static_cast<float>(options.forceLimitKgp);
  lab.roundAsTyped = options.roundAsTyped;
  lab.delayOneCheck = options.delayOneCheck;
  lab.trackLimit = options.trackLimit;
  record.lab = lab;
  record.sensing = SensingOf(options, observer);
  record.design = DesignOf(options);
  record.end = run.outcome.end;
  // The outcome's fall test counts only for a run that ended fallen; any other end records None.
  record.fall = run.outcome.end == core::RunEnd::Fallen ? run.outcome.fall : core::FallTest::None;
  // Five hundredths a check: 200 checks give 1000.
  record.hundredthsCount = 5 * run.outcome.checks;
  const std::size_t count = run.samples.size();
  for (std::size_t i = 0; i < count; ++i) {
    const core::lab::LabSample& sample = run.samples[i];
    core::CheckEntry check;
    check.number = static_cast<int>(i) + 1;
    check.t = static_cast<float>(sample.t);
    check.x = core::lab::ToGameVector(sample.x);
    const bool last = i + 1 == count;
    // Of three samples in a run that fell, the first two have a force and the third has none; at
    // the time limit all three have one.
    check.hasForce = !last || run.outcome.end == core::RunEnd::TimeLimit;
    check.forceN = static_cast<float>(sample.force);
    // The sensed list may be shorter than the samples; checks past its end keep their default
    // sensing fields.
    if (i < run.sensed.size()) {
      const core::lab::SensedSample& sensed = run.sensed[i];
      check.observed = sensed.observed;
      check.measured = sensed.measured;
      if (sensed.observed) check.estimate = sensed.estimate;
      if (check.hasForce) check.disturbanceN = sensed.disturbance;
    }
    // Needs the sensed values copied above, since they decide which state the law is given, and
    // replaces the force taken from the sample.
    if (last && check.hasForce) {
      // At the time limit the law still asks for a force, within the limit, never applied: on
      // the state it sees.
      core::lab::LabRunOptions asked = options;
      // Changed on a copy, so the other options still shape the force.
      asked.roundAsTyped = false;
      const core::State& seen = check.observed ? check.estimate : check.x;
      check.forceN = core::lab::ShapeForce(asked, core::ControlLaw(model.feedbackGains, seen));
    }
    record.checks.push_back(check);
  }
  return record;
}

}  // namespace records
