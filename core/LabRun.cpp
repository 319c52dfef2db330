// The laboratory's runs: the game's check sequence around either model.
#include "core/LabRun.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace core::lab {
namespace {

constexpr double kPiDouble = 3.14159265358979323846;
constexpr int kFieldCharacters = 6;

// The force a law asks for, limited and rounded as the options say, in the model's precision.
template <typename Real>
Real Shaped(const LabRunOptions& o, Real u) {
  const bool limited = std::isfinite(o.forceLimitKgp);
  // The limit a record keeps: a run and the verification of its record hold the force within
  // the same number.
  const double limitKgp = static_cast<float>(std::max(0.0, o.forceLimitKgp));
  if (o.roundAsTyped) {
    double kgp = static_cast<double>(u) / kNewtonsPerKilogramForce;
    if (limited) kgp = std::clamp(kgp, -limitKgp, limitKgp);
    return static_cast<Real>(TypedForceNewtons(TypedForceKgp(kgp)));
  }
  if (limited) {
    const Real limit = static_cast<Real>(limitKgp * kNewtonsPerKilogramForce);
    return std::clamp(u, -limit, limit);
  }
  return u;
}

// The game's check sequence of one run, a check at a time, over a model that knows its state
// and its law: at every check the game's order, stabilisation test, fall test, the force, the
// time limit; the caller makes the step in between. With an observer, the law sees its estimate
// from the sensors instead of the state; a random force is added to the force the law asks.
template <typename Real>
class CheckSequence {
 public:
  explicit CheckSequence(const LabRunOptions& o)
      : options_(o), force_(o), sensing_(o.observed || o.noise.disturbanceKgp != 0), sensors_(o.noise) {
    if (o.observed) {
      observer_.emplace(DesignRecordOf(o), o.observerGains);
      lawGains_ = ToGameGains(o.gains);
    }
  }

  // The next check: true with the force to apply over the step that follows it (the law's and
  // the random force together), false when the run has ended there (outcome() says how).
  template <typename Model>
  bool Check(const Model& model, LabRun* record, Real* applied) {
    ++outcome_.checks;
    const core::State x = model.GameState();
    if (record) record->largestDistance = std::max(record->largestDistance, std::fabs(static_cast<double>(x[1])));
    LabSample sample{t, model.State(), 0};
    SensedSample sensed;
    const auto keep = [&] {
      record->samples.push_back(sample);
      if (sensing_) record->sensed.push_back(sensed);
    };
    const auto finish = [&](RunEnd end, FallTest fall) {
      outcome_.end = end;
      outcome_.fall = fall;
      if (record) keep();
      return false;
    };
    if (core::IsStabilised(x)) return finish(RunEnd::Stabilised, FallTest::None);
    const FallTest fall = WhichFall(model.record, x, options_.trackLimit);
    if (fall != FallTest::None) return finish(RunEnd::Fallen, fall);
    Reading reading;
    if (sensing_) reading = sensors_.Read(sample.x(0), sample.x(2), sample.x(4));
    Real asked = 0;
    if (observer_) {
      const core::State& estimate = observer_->Update(reading.y, lastApplied_);
      asked = static_cast<Real>(core::ControlLaw(lawGains_, estimate));
      sensed.observed = true;
      sensed.measured = reading.y;
      sensed.estimate = estimate;
    } else {
      asked = model.Law();
    }
    sensed.disturbance = reading.disturbanceN;
    const Real law = force_.Next(asked);
    if (t - kTimeLimitSeconds >= 0) return finish(RunEnd::TimeLimit, FallTest::None);
    if (record) {
      sample.force = static_cast<double>(law);
      keep();
      record->largestForce = std::max(record->largestForce, std::fabs(static_cast<double>(law)));
    }
    lastApplied_ = static_cast<float>(law);
    *applied = law + static_cast<Real>(reading.disturbanceN);
    return true;
  }

  const RunOutcome& outcome() const { return outcome_; }

  float t = 0;  // s, the run's time as the game accumulates it; the step advances it

 private:
  const LabRunOptions& options_;
  AppliedForce<Real> force_;
  RunOutcome outcome_;
  bool sensing_;
  Sensors sensors_;
  std::optional<StateObserver> observer_;
  core::Vector6 lawGains_{};
  float lastApplied_ = 0;  // N, the law's force applied over the step before this check
};

template <typename Model>
RunOutcome Run(const LabRunOptions& o, Model& model, LabRun* record) {
  CheckSequence<typename Model::Real> checks(o);
  typename Model::Real applied = 0;
  while (checks.Check(model, record, &applied)) model.Step(applied, checks.t);
  return checks.outcome();
}

// The full model's law: u = k'x, summed from k1 x1 on.
double FullLaw(const Vector6& gains, const Vector6& x) {
  double u = 0;
  for (int i = 0; i < 6; ++i) u = gains(i) * x(i) + u;
  return u;
}

// The game's own model: its state, law and step, bit for bit.
struct GameModel {
  using Real = float;
  explicit GameModel(const LabRunOptions& o)
      : record(ModelRecordOf(o)), gains(ToGameGains(o.gains)), x(core::InitialState(record)) {}
  core::State GameState() const { return x; }
  Vector6 State() const { return FromGameVector(x); }
  float Law() const { return core::ControlLaw(gains, x); }
  void Step(float u, float& t) { core::GillStep(record, core::kCoefficients, x, q, t, u); }

  core::SimulationRecord record;
  core::Vector6 gains;
  core::State x;
  core::Vector6 q{};
};

// The full model in double, judged by the game's tests on its state rounded to single precision.
struct FullModel {
  using Real = double;
  explicit FullModel(const LabRunOptions& o)
      : record(ModelRecordOf(o)), parameters(PendulumParameters(o)), gains(o.gains), substeps(std::max(1, o.substeps)) {
    x = StartVector(o.start);
  }
  core::State GameState() const { return ToGameVector(x); }
  Vector6 State() const { return x; }
  double Law() const { return FullLaw(gains, x); }
  void Step(double u, float& t) {
    Rk4Advance(parameters, x, u, kCheckSeconds, substeps);
    AdvanceGameTime(t);
  }

  core::SimulationRecord record;
  ModelParameters parameters;
  Vector6 gains;
  int substeps;
  Vector6 x;
};

RunOutcome RunEither(const LabRunOptions& o, LabRun* record) {
  if (o.model == ModelKind::Linear) {
    GameModel model(o);
    return Run(o, model, record);
  }
  FullModel model(o);
  return Run(o, model, record);
}

// Runs of the full model, kLanes of them side by side: each lane a run's own check sequence, all
// lanes advanced by one step together; a lane whose run has ended takes the next run not yet
// taken. Every run is the one FullModel makes alone, bit for bit. The runs differ by their
// starts (on one pendulum) or by their pendulums too (each lane its own; a little slower).
class FullModelLanes {
 public:
  // The options of run i, for i below count.
  using RunOptions = std::function<LabRunOptions(std::size_t)>;

  FullModelLanes(RunOptions runs, std::size_t count, bool pendulumEach, std::span<RunOutcome> outcomes,
                 std::atomic<std::size_t>& next, const LabRunOptions& first)
      : runs_(std::move(runs)),
        count_(count),
        pendulumEach_(pendulumEach),
        outcomes_(outcomes),
        next_(next),
        parameters_(PendulumParameters(first)),
        substeps_(std::max(1, first.substeps)) {
    laneParameters_.fill(parameters_);
  }

  void RunAll() {
    for (int lane = 0; lane < kLanes; ++lane) Begin(lane);
    while (true) {
      bool any = false;
      for (int lane = 0; lane < kLanes; ++lane) any = CheckLane(lane) || any;
      if (!any) return;
      if (pendulumEach_) {
        Rk4AdvanceLanes(laneParameters_, x_, u_, kCheckSeconds, substeps_);
      } else {
        Rk4AdvanceLanes(parameters_, x_, u_, kCheckSeconds, substeps_);
      }
      for (Lane& lane : lanes_) {
        if (lane.checks) AdvanceGameTime(lane.checks->t);
      }
    }
  }

 private:
  // A lane's state as the check sequence sees a model.
  struct View {
    core::State GameState() const { return ToGameVector(x); }
    Vector6 State() const { return x; }
    double Law() const { return FullLaw(gains, x); }
    const core::SimulationRecord& record;
    const Vector6& gains;
    Vector6 x;
  };
  struct Lane {
    std::size_t run = 0;
    LabRunOptions options;
    core::SimulationRecord record;
    std::optional<CheckSequence<double>> checks;  // none once the runs are all taken
  };

  // The lane takes the next run, or rests.
  void Begin(int lane) {
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    l.checks.reset();
    Vector6 start = Vector6::Zero();
    if (const std::size_t run = next_++; run < count_) {
      l.run = run;
      l.options = runs_(run);
      assert(l.options.model == ModelKind::Nonlinear && std::max(1, l.options.substeps) == substeps_);
      l.record = ModelRecordOf(l.options);
      l.checks.emplace(l.options);
      start = StartVector(l.options.start);
      if (pendulumEach_) laneParameters_[static_cast<std::size_t>(lane)] = PendulumParameters(l.options);
    }
    for (int i = 0; i < 6; ++i) x_[static_cast<std::size_t>(i)][static_cast<std::size_t>(lane)] = start(i);
    u_[static_cast<std::size_t>(lane)] = 0;
  }

  // The lane's next check, and the next run's while runs end at their first: false when the lane rests.
  bool CheckLane(int lane) {
    Lane& l = lanes_[static_cast<std::size_t>(lane)];
    while (l.checks) {
      View view{l.record, l.options.gains, Vector6::Zero()};
      for (int i = 0; i < 6; ++i) view.x(i) = x_[static_cast<std::size_t>(i)][static_cast<std::size_t>(lane)];
      if (l.checks->Check(view, nullptr, &u_[static_cast<std::size_t>(lane)])) return true;
      outcomes_[l.run] = l.checks->outcome();
      Begin(lane);
    }
    return false;
  }

  RunOptions runs_;
  std::size_t count_;
  bool pendulumEach_;
  std::span<RunOutcome> outcomes_;
  std::atomic<std::size_t>& next_;
  ModelParameters parameters_;  // the pendulum of every run, unless each has its own
  int substeps_;
  std::array<Lane, kLanes> lanes_;
  LaneParameters laneParameters_;
  LaneStates x_{};
  Lanes u_{};
};

}  // namespace

void RunOutcomesFrom(const LabRunOptions& options, std::span<const StartState> starts, std::span<RunOutcome> outcomes,
                     std::atomic<std::size_t>& next) {
  assert(outcomes.size() == starts.size());
  if (options.model == ModelKind::Nonlinear) {
    const auto run = [&](std::size_t i) {
      LabRunOptions o = options;
      o.start = starts[i];
      return o;
    };
    FullModelLanes(run, starts.size(), false, outcomes, next, options).RunAll();
    return;
  }
  LabRunOptions o = options;
  for (std::size_t run = next++; run < starts.size(); run = next++) {
    o.start = starts[run];
    outcomes[run] = RunOutcomeOf(o);
  }
}

void RunOutcomesFrom(const LabRunOptions& options, std::span<const StartState> starts, std::span<RunOutcome> outcomes) {
  std::atomic<std::size_t> next{0};
  RunOutcomesFrom(options, starts, outcomes, next);
}

void RunOutcomesOf(std::span<const LabRunOptions> runs, std::span<RunOutcome> outcomes,
                   std::atomic<std::size_t>& next) {
  assert(outcomes.size() == runs.size());
  if (!runs.empty() && runs.front().model == ModelKind::Nonlinear) {
    const auto run = [runs](std::size_t i) { return runs[i]; };
    FullModelLanes(run, runs.size(), true, outcomes, next, runs.front()).RunAll();
    return;
  }
  for (std::size_t run = next++; run < runs.size(); run = next++) outcomes[run] = RunOutcomeOf(runs[run]);
}

float ShapeForce(const LabRunOptions& options, float u) { return Shaped(options, u); }
double ShapeForce(const LabRunOptions& options, double u) { return Shaped(options, u); }

Vector6 StartVector(const StartState& start) {
  Vector6 x;
  x << start.position, start.velocity, start.angle1 * kPiDouble / 180, start.rate1, start.angle2 * kPiDouble / 180,
      start.rate2;
  return x;
}

void AdvanceGameTime(float& t) {
  const core::Coefficients& c = core::kCoefficients;
  for (int j = 1; j <= 4; ++j) t = t + c[static_cast<std::size_t>(j)] * core::kStepSeconds;
}

ModelParameters ScaledParameters(const ModelParameters& design, const ParameterFactors& f) {
  ModelParameters p = design;
  p.length1 = design.length1 * f.length1;
  p.length2 = design.length2 * f.length2;
  p.cartMass = design.cartMass * f.cartMass;
  p.mass1 = design.mass1 * f.mass1;
  p.mass2 = design.mass2 * f.mass2;
  return p;
}

ModelParameters PendulumParameters(const LabRunOptions& options) {
  return ScaledParameters(options.parameters, options.factors);
}

core::SimulationRecord DesignRecordOf(const LabRunOptions& options) {
  LabRunOptions design = options;
  design.factors = ParameterFactors{};
  return ModelRecordOf(design);
}

core::SimulationRecord ModelRecordOf(const LabRunOptions& options) {
  core::SimulationRecord r = WithParameters(core::SimulationRecord{}, PendulumParameters(options));
  r.initialPosition = static_cast<float>(options.start.position);
  r.initialVelocity = static_cast<float>(options.start.velocity);
  r.initialAngle1 = static_cast<float>(options.start.angle1);
  r.initialRate1 = static_cast<float>(options.start.rate1);
  r.initialAngle2 = static_cast<float>(options.start.angle2);
  r.initialRate2 = static_cast<float>(options.start.rate2);
  return r;
}

bool OptionsAreValid(const LabRunOptions& o) {
  const StartState& s = o.start;
  const bool finiteStart = std::isfinite(s.position) && std::isfinite(s.velocity) && std::isfinite(s.angle1) &&
                           std::isfinite(s.rate1) && std::isfinite(s.angle2) && std::isfinite(s.rate2);
  const bool observerFinite =
      std::all_of(o.observerGains.begin(), o.observerGains.end(), [](float m) { return std::isfinite(m); });
  return ParametersAreValid(o.parameters) && ParametersAreValid(PendulumParameters(o)) && finiteStart &&
         o.gains.allFinite() && o.forceLimitKgp >= 0 && o.substeps >= 1 && NoiseIsValid(o.noise) && observerFinite;
}

float TypedForceKgp(double kgp) {
  if (std::isnan(kgp)) return 0;
  if (kgp >= 999999.5) return 999999;
  if (kgp <= -99999.5) return -99999;
  for (int decimals = 2; decimals >= 0; --decimals) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, kgp);
    std::string text = buffer.data();
    // A player leaves out the 0 before the point: ".25", "-.25".
    if (text.starts_with("0.")) text.erase(0, 1);
    if (text.starts_with("-0.")) text.erase(1, 1);
    if (static_cast<int>(text.size()) <= kFieldCharacters) {
      const float typed = std::strtof(text.c_str(), nullptr);
      return typed == 0 ? 0.0f : typed;  // no minus zero: a player types 0
    }
  }
  return kgp > 0 ? 999999.0f : -99999.0f;  // not reached: a unit always fits inside the extremes
}

float TypedForceNewtons(float kgp) { return core::KilogramsForceToNewtons(kgp); }

LabRun RunLaw(const LabRunOptions& options) {
  LabRun run;
  run.outcome = RunEither(options, &run);
  return run;
}

RunOutcome RunOutcomeOf(const LabRunOptions& options) { return RunEither(options, nullptr); }

}  // namespace core::lab
