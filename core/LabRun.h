// A run of a feedback law, check by check as the game's run makes them, on the game's linear
// model (bit for bit: single precision, Gill's step, the game's control law and tests) or on the
// full model in double, with the laboratory's options: a force limit, the force rounded as a
// player types it, a delay of one check; the law on an observer's estimate from noisy sensors,
// a random force on the cart, and a pendulum other than the one the law was designed for.
#pragma once

#include <atomic>
#include <span>
#include <vector>

#include "core/LinearModel.h"
#include "core/Model.h"
#include "core/NonlinearModel.h"
#include "core/Run.h"
#include "core/Sensing.h"

namespace core::lab {

enum class ModelKind {
  Linear,     // the game's: Derivatives and GillStep in single precision
  Nonlinear,  // the full equations of motion, Runge-Kutta in double
};

struct RunOutcome {
  RunEnd end = RunEnd::TimeLimit;
  FallTest fall = FallTest::None;  // None unless end is Fallen
  int checks = 0;                  // checks made, the last one included (the game's hundredths / 5)
  bool operator==(const RunOutcome&) const = default;
};

// The start of a run, as the game's record holds it: angles in degrees.
struct StartState {
  double position = 0;  // m from the centre, positive right
  double velocity = 0;  // m/s
  double angle1 = -5;   // rod 1, degrees from the vertical, positive leaning right
  double rate1 = 0;     // rod 1, rad/s
  double angle2 = 5;    // rod 2, degrees
  double rate2 = 0;     // rod 2, rad/s
};

// The start as a state of the full model: the angles in radians.
Vector6 StartVector(const StartState& start);

// Adds a check's time to t as the game's step accumulates it, so that both models reach the time
// limit at the same check.
void AdvanceGameTime(float& t);

// A pendulum other than the design's, by the factors of its masses and lengths.
struct ParameterFactors {
  double length1 = 1;   // rod 1
  double length2 = 1;   // rod 2
  double cartMass = 1;  // the cart
  double mass1 = 1;     // sphere 1
  double mass2 = 1;     // sphere 2
  bool operator==(const ParameterFactors&) const = default;
  bool AllOne() const { return *this == ParameterFactors{}; }
};

// The design's parameters times the factors, gravity as it is.
ModelParameters ScaledParameters(const ModelParameters& design, const ParameterFactors& factors);

struct LabRunOptions {
  ModelKind model = ModelKind::Linear;
  ModelParameters parameters;       // the game's: 9.8 m/s^2, 1 m, 1 kg
  Vector6 gains = LessonGains();    // k1..k6 of u = k'x, N per unit of x1..x6
  StartState start;                 // the game's start: -5 and +5 degrees, at rest
  double forceLimitKgp = INFINITY;  // the force is held within +-this (>= 0); infinity: no limit
  bool roundAsTyped = false;        // the force as a player types it, see TypedForce
  bool delayOneCheck = false;       // the force computed at a check is applied at the next
  bool trackLimit = true;           // a cart beyond 0.72 m falls, as in a game
  int substeps = kCheckSubsteps;    // Runge-Kutta steps per check of the full model
  // The pendulum the run is made on: `parameters`, the one the law (and the observer) was
  // designed for, times these.
  ParameterFactors factors;
  // The law sees the estimate of an observer with these gains, from the sensors' y = (x1, x3,
  // x5) with the noise's deviations, instead of the state itself.
  bool observed = false;
  GameObserverGains observerGains{};
  NoiseSettings noise;  // the sensors' (when observed) and a random force's (always), and their seed
};

// The parameters the run is made on: the design's times the factors.
ModelParameters PendulumParameters(const LabRunOptions& options);

// Parameters valid (the design's and the pendulum's), start and gains finite, a force limit not
// negative (nor a number that is not one), at least one sub-step, the noise valid and the
// observer's gains finite. A run with options that are not valid still ends, by a fall
// or the time limit, and a negative limit holds the force at 0; the laboratory checks first.
bool OptionsAreValid(const LabRunOptions& options);

// The game's description of the model and the start of a run with these options: the
// parameters of the pendulum it is made on and its initial state (the run's mode and gains are
// left for the caller).
core::SimulationRecord ModelRecordOf(const LabRunOptions& options);
// The same with the design's parameters: the model an observer holds.
core::SimulationRecord DesignRecordOf(const LabRunOptions& options);

// The nearest force (kgp) that a player can type in the game's field of six characters: to the
// hundredth where it fits ("-12.34"), to the tenth or the unit where it does not ("-123.4",
// "123456"), the field's extremes ("-99999", "999999") beyond; read as the game reads it.
float TypedForceKgp(double kgp);
// The newtons the game makes of a typed force: kgp times 9.8 in double, then single precision.
float TypedForceNewtons(float kgp);

// The force of a law (N) as the options shape it on its way to the cart: held within the limit,
// taken in single precision as a record keeps it, then rounded as a player types it. In the
// model's precision: single for the game's model, double for the full one.
float ShapeForce(const LabRunOptions& options, float u);
double ShapeForce(const LabRunOptions& options, double u);

// The forces a law asks for at a run's successive checks, as they reach the cart: shaped, and
// one check late when the options delay them (none over the first step).
template <typename Real>
class AppliedForce {
 public:
  explicit AppliedForce(const LabRunOptions& options) : options_(options) {}
  // The force applied over the step after the check at which the law asks for u.
  Real Next(Real u) {
    const Real shaped = ShapeForce(options_, u);
    const Real applied = options_.delayOneCheck ? pending_ : shaped;
    pending_ = shaped;
    return applied;
  }

 private:
  LabRunOptions options_;
  Real pending_ = 0;  // the force shaped at the previous check
};

// What happens at one check of a run.
struct LabSample {
  double t = 0;                 // s, the run's time at the check
  Vector6 x = Vector6::Zero();  // the state at the check
  double force = 0;             // N applied over the step that follows; 0 at the last check
};

// What the sensors gave at a check of a run with sensors or a random force, and what the law saw.
struct SensedSample {
  // With an observer, at every check but one that ends the run stabilised or fallen: the
  // sensors' measurements of x1, x3, x5 and the estimate the law saw.
  bool observed = false;
  Measured measured{};
  State estimate{};
  float disturbance = 0;  // N, the random force added to the force over the step that follows
};

struct LabRun {
  std::vector<LabSample> samples;    // one a check, the last one included
  std::vector<SensedSample> sensed;  // in a run with sensors or a random force, one a check; else none
  RunOutcome outcome;
  double largestForce = 0;     // N, the largest |force| applied
  double largestDistance = 0;  // m, the cart's largest |x1| at a check
};

// The run's checks until it is stabilised, falls or reaches 160 s: at every check the game's
// order, stabilisation test, fall test, the force, the time limit, a step.
LabRun RunLaw(const LabRunOptions& options);

// The same run's outcome alone, without the samples.
RunOutcome RunOutcomeOf(const LabRunOptions& options);

// The outcomes of the runs with these options from each of these starts (as many outcomes as
// starts), each the one RunOutcomeOf gives; the full model's are computed side by side.
void RunOutcomesFrom(const LabRunOptions& options, std::span<const StartState> starts, std::span<RunOutcome> outcomes);
// The same on any number of threads at once, each taking the runs whose index it draws from next
// (from 0) until they are all taken.
void RunOutcomesFrom(const LabRunOptions& options, std::span<const StartState> starts, std::span<RunOutcome> outcomes,
                     std::atomic<std::size_t>& next);

// The outcomes of runs whose options differ by more than their starts, such as the pendulums of
// a map over their parameters: runs[i]'s in outcomes[i], each the one RunOutcomeOf gives, taken
// as above from next. Runs of the full model (all of them then, with one number of sub-steps)
// are computed side by side, each lane on its own pendulum.
void RunOutcomesOf(std::span<const LabRunOptions> runs, std::span<RunOutcome> outcomes, std::atomic<std::size_t>& next);

}  // namespace core::lab
