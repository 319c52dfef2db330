// The training game: the game's run screen and force entry in a loop of the laboratory's own.
#include "lab/Training.h"

#include <cmath>
#include <cstdio>

#include "core/NonlinearModel.h"
#include "core/Run.h"
#include "game/Pages.h"
#include "game/Run.h"
#include "game/Scene.h"
#include "lab/Input.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "lab/Trial.h"
#include "texts/Texts.h"

namespace lab {
namespace {

// The state of a training run on either model: the game's own, or the full one in double
// judged by the game's tests on its state in single precision.
class TrainingModel {
 public:
  // Members are initialised in the order they are declared, not the order listed here: run_ starts
  // from record_, so record_ must stay declared before it.
  explicit TrainingModel(const core::lab::LabRunOptions& options)
      : options_(options),
        record_(RecordFor(options)),
        run_(core::StartRun(record_)),
        full_(core::lab::StartVector(options.start)) {}

  const core::SimulationRecord& record() const { return record_; }
  const core::RunState& run() const { return run_; }

  // On the full model run_.x is a copy, refreshed from full_ before the game's tests judge it;
  // full_ keeps its double precision, so the rounding to single does not build up from check to
  // check. On the linear model run_ is the state itself.
  core::RunEnd Check() {
    if (!Full()) return core::Check(record_, run_, true);
    run_.x = core::lab::ToGameVector(full_);
    return core::Check(record_, run_, true);
  }

  // On the full model the time limit is tested before the step, so reaching it leaves the state
  // and the clock untouched; otherwise full_, the clock and the copy in run_.x move on together. A
  // fall is not looked for there: the next Check finds it.
  core::RunEnd Advance(float u) {
    if (!Full()) return core::Advance(record_, run_, u);
    if (run_.t - core::kTimeLimitSeconds >= 0) return core::RunEnd::TimeLimit;
    core::lab::AdvanceCheck(options_.parameters, full_, u);
    core::lab::AdvanceGameTime(run_.t);
    run_.x = core::lab::ToGameVector(full_);
    return core::RunEnd::None;
  }

 private:
  // Static because it runs while the object is still being built, and so may use nothing but its
  // argument. The gains travel in the record, where PlayTraining reads them for the advice.
  static core::SimulationRecord RecordFor(const core::lab::LabRunOptions& o) {
    core::SimulationRecord r = core::lab::ModelRecordOf(o);
    r.runMode = core::RunMode::Game;
    r.feedbackGains = core::lab::ToGameGains(o.gains);
    return r;
  }

  bool Full() const { return options_.model == core::lab::ModelKind::Nonlinear; }

  core::lab::LabRunOptions options_;
  core::SimulationRecord record_;
  core::RunState run_;
  // The state that the full model steps; on the linear model it stays at the start and is not
  // read.
  core::lab::Vector6 full_;
};

}  // namespace

std::string AdviceText(float lawNewtons) {
  char text[48];
  const double kgp = lawNewtons / core::kNewtonsPerKilogramForce;
  char number[16];
  // A force that rounds to zero from below would print as "-0.00": -0.003 is replaced by 0.0 and
  // gives "+0.00", while 3.517 gives "+3.52".
  std::snprintf(number, sizeof number, "%+.2f", std::fabs(kgp) < 0.005 ? 0.0 : kgp);
  std::snprintf(text, sizeof text, "%s", texts::Format(texts::Msg::LabAdvice, {number}).c_str());
  return text;
}

void PlayTraining(pc::Pc& pc, const core::lab::LabRunOptions& options, core::RunLog& log) {
  TrainingModel model(options);
  const core::SimulationRecord& record = model.record();
  // Whatever the caller's log held is dropped; it starts again from this run's record, with no
  // checks and no end.
  log = core::RunLog{record, {}, core::RunEnd::None, core::FallTest::None, 0};
  game::Scene scene;
  game::DrawScene(pc, core::RunMode::Game, scene);
  core::State previous = model.run().x;
  game::DrawPendulum(pc, scene, previous);
  for (;;) {
    const core::RunEnd check = model.Check();
    const core::RunState& run = model.run();
    // Logged before the end is tested, so the state that stabilised or fell is the log's last
    // entry, with no force.
    log.checks.push_back({run.hundredthsCount / 5, run.t, run.x, false, 0, {}});
    if (check == core::RunEnd::Stabilised) {
      core::EndLog(log, check, run);
      return;
    }
    if (check == core::RunEnd::Fallen) {
      core::EndLog(log, check, run);
      game::PlayFallSound(pc);
      return;
    }
    game::ShowCheck(pc, scene, previous, run.x, run.t);
    previous = run.x;
    // The two blanks wipe what a longer advice left behind: "+3.52" written over "+12.34" is one
    // character shorter.
    game::PrintAt(pc, kAdviceRow, kAdviceColumn, AdviceText(core::ControlLaw(record.feedbackGains, run.x)) + "  ");
    std::string typed;
    const float u = game::ReadForce(pc, &typed);
    // The entry pushed earlier in this pass is completed only now that the force is known. If the
    // time limit then ends the run, the last entry still carries a force, which FiguresOf leaves
    // out.
    log.checks.back().hasForce = true;
    log.checks.back().forceN = u;
    log.checks.back().typedKgp = typed;
    if (model.Advance(u) == core::RunEnd::TimeLimit) {
      core::EndLog(log, core::RunEnd::TimeLimit, model.run());
      return;
    }
  }
}

void Train(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, texts::Text(texts::Msg::LabTrainingTitle));
  int row = 3;
  const std::string intro = texts::Format(texts::Msg::LabTrainingIntro, {LawWords(state.lawName)});
  for (std::string_view line : game::LinesOf(intro)) Say(pc, row++, 1, line);
  ShowGains(pc, 9, state.gains);
  // The answers go into a copy: leaving at any question returns before state.trial is touched, so
  // half a set of answers is never kept.
  TrialSettings s = state.trial;
  ShowTrialSettings(pc, 12, s, 3);
  const auto model =
      AskChoice(pc, texts::Text(texts::Msg::LabModelChoice), 1, 2, s.model == core::lab::ModelKind::Linear ? 1 : 2);
  if (!model) return;
  s.model = *model == 1 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  ShowTrialSettings(pc, 12, s, 3);
  // One degree inside the limits that the recovery map sets for its ranges, 90 for rod 1 and 180
  // for rod 2.
  const auto angle1 = AskNumber(pc, texts::Text(texts::Msg::LabStartAngle1), s.angle1, Bounds{-89, 89});
  if (!angle1) return;
  s.angle1 = *angle1;
  ShowTrialSettings(pc, 12, s, 3);
  const auto angle2 = AskNumber(pc, texts::Text(texts::Msg::LabStartAngle2), s.angle2, Bounds{-179, 179});
  if (!angle2) return;
  s.angle2 = *angle2;
  state.trial.model = s.model;
  state.trial.angle1 = s.angle1;
  state.trial.angle2 = s.angle2;
  // The game's own rules: the force as typed, the track's limit.
  core::lab::LabRunOptions options = OptionsOf(state);
  // An infinite limit never cuts the force.
  options.forceLimitKgp = INFINITY;
  options.roundAsTyped = false;
  options.delayOneCheck = false;
  options.trackLimit = true;
  // The game's own pendulum, its state itself and no random force: the observer's and the other
  // pendulum's settings are the trial's.
  options.factors = core::lab::ParameterFactors{};
  options.observed = false;
  options.noise = core::lab::NoiseSettings{};

  core::RunLog log;
  PlayTraining(pc, options, log);
  // services.now may be empty; the record then bears a default date.
  records::RunRecord record = records::RecordOfRun(log, records::Mode::Lab, "", std::nullopt,
                                                   services.now ? services.now() : records::DateTime{});
  record.hasGains = true;
  // Taken from the log, whose start is the record that gave the advice, so the plot compares the
  // player with the gains really shown.
  record.model.feedbackGains = log.start.feedbackGains;
  records::LabConditions lab;
  lab.fullModel = options.model == core::lab::ModelKind::Nonlinear;
  lab.kind = records::LabRunKind::Training;
  lab.law = state.lawName;
  record.lab = lab;
  KeepRecord(services, record);
  state.lastRun = record;
  // The player may still be typing forces: the keys typed meanwhile leave neither page unseen.
  ShowOutcome(pc, record, state.lawName, {.unhurried = true, .shownUpTo = std::nullopt});
  ShowPlot(pc, record);
  LetThePageBeSeen(pc);
  WaitOnPlot(pc, texts::Text(texts::Msg::LabKeyMenu));
}

}  // namespace lab
