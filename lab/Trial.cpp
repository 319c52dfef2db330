// The trial of a law: its settings, the run at the true pace, the outcome and the plot.
#include "lab/Trial.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/Pages.h"
#include "lab/Input.h"
#include "lab/ObserverPage.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "records/LabRecord.h"
#include "records/Replay.h"
#include "texts/Texts.h"

namespace lab {
namespace {

// The seven settings fill rows 7 to 13; TryLaw writes on row 14 and from row 15 down, so a setting
// more would run into its text.
constexpr int kSettingsRow = 7;
constexpr int kSettings = 7;
// Labels start at column 2, which leaves them 15 columns before the value.
constexpr int kValueColumn = 17;

std::string Degrees(double angle) {
  std::string text = angle > 0 ? "+" : "";
  text += Short(angle);
  text += "\xc2\xb0";  // the degree sign
  return text;
}

std::string ModelText(core::lab::ModelKind model) {
  return texts::String(model == core::lab::ModelKind::Linear ? texts::Msg::LabModelLinear : texts::Msg::LabModelFull);
}

std::string YesNo(bool value) { return texts::String(value ? texts::Msg::LabYes : texts::Msg::LabNo); }

// The distance from the centre beyond which the cart is off the track: "0.72".
std::string TrackLimitText() { return Short(core::kTrackLimitMetres, 3); }

}  // namespace

// Shows the first count settings from the given row down. Training passes 3 for the model and the
// two angles, so these must remain the first three entries of the table.
[[gnu::noinline]] void ShowTrialSettings(pc::Pc& pc, int row, const TrialSettings& s, int count) {
  // Keeps the loop inside the table: a count of 9 becomes 7, a negative one 0.
  count = std::clamp(count, 0, kSettings);
  // A new value may be shorter than the one it replaces, so the rows are blanked before they are
  // written again.
  ClearRows(pc, row, row + count - 1);
  // The whole table is built whatever the count. An empty forceLimitKgp means no limit, which is
  // not the same as a limit of 0.
  const std::string rows[kSettings][2] = {
      {texts::String(texts::Msg::LabModel), ModelText(s.model)},
      {texts::String(texts::Msg::LabRod1), Degrees(s.angle1)},
      {texts::String(texts::Msg::LabRod2), Degrees(s.angle2)},
      {texts::String(texts::Msg::LabForceLimit),
       s.forceLimitKgp ? texts::Format(texts::Msg::LabKgp, {Fitted(*s.forceLimitKgp, 14, 6)})
                       : texts::String(texts::Msg::LabNone)},
      {texts::String(texts::Msg::LabRounded), YesNo(s.roundAsTyped)},
      {texts::String(texts::Msg::LabDelay), YesNo(s.delayOneCheck)},
      {texts::String(texts::Msg::LabTrack), s.trackLimit ? texts::Format(texts::Msg::LabFallsBeyond, {TrackLimitText()})
                                                         : texts::String(texts::Msg::LabNoTrackLimit)},
  };
  for (int i = 0; i < count; ++i) {
    Say(pc, row + i, 2, rows[i][0]);
    Say(pc, row + i, kValueColumn, rows[i][1], kValueColour);
  }
}

namespace {

// The trial's settings, all of them, on its page.
[[gnu::noinline]] void ShowSettings(pc::Pc& pc, const TrialSettings& s) {
  ShowTrialSettings(pc, kSettingsRow, s, kSettings);
}

// A pendulum's lengths (m) and masses (kg) in columns of six under "l1 l2 M m1 m2".
std::string ParametersRow(std::string label, const core::SimulationRecord& r) {
  // Padded or cut to 9 characters, the width of the blanks that open the heading line in
  // ConditionLines, so the first value falls under "l1".
  label.resize(9, ' ');
  for (const float value : {r.length1, r.length2, r.cartMass, r.mass1, r.mass2}) {
    std::string text = Fitted(value, 5, 4);
    // Each value takes 6 characters, as each name does in the heading; the full row is 9 + 5 x 6 =
    // 39 characters long.
    text.resize(6, ' ');
    label += text;
  }
  return label;
}

// The conditions of the run as lines of the outcome page.
std::vector<std::string> ConditionLines(const records::RunRecord& record) {
  // The number of lines decides the spacing in DrawOutcome. It runs from 2 to 10: model and start,
  // up to 3 for the laboratory's conditions, 3 for another pendulum, 2 for an observer.
  std::vector<std::string> lines;
  const bool full = record.lab && record.lab->fullModel;
  lines.push_back(texts::String(full ? texts::Msg::LabRunFullModel : texts::Msg::LabRunLinearModel));
  lines.push_back(texts::Format(texts::Msg::LabRunStart,
                                {Degrees(record.model.initialAngle1), Degrees(record.model.initialAngle2)}));
  if (record.lab) {
    std::string force = record.lab->forceLimitKgp
                            ? texts::Format(texts::Msg::LabRunForceLimit, {Fitted(*record.lab->forceLimitKgp, 10, 6)})
                            : texts::String(texts::Msg::LabRunNoForceLimit);
    // Added to the force's own line, so that rounding costs no row of the page.
    if (record.lab->roundAsTyped) force += texts::Text(texts::Msg::LabRunRounded);
    lines.push_back(force);
    if (record.lab->delayOneCheck) lines.push_back(texts::String(texts::Msg::LabRunDelayed));
    lines.push_back(record.lab->trackLimit ? texts::Format(texts::Msg::LabRunTrack, {TrackLimitText()})
                                           : texts::String(texts::Msg::LabRunNoTrack));
  }
  // Present when the record carries a design's pendulum beside its own; the two rows then stand
  // one above the other for comparison.
  if (record.design) {
    lines.push_back("         l1    l2    M     m1    m2");
    lines.push_back(ParametersRow(texts::String(texts::Msg::LabOutcomeDesign), *record.design));
    lines.push_back(ParametersRow(texts::String(texts::Msg::LabOutcomePendulum), record.model));
  }
  // With an observer the seed goes on the estimate's line and the random force, if not zero, at
  // the end of the noise line; without one a single line gives both force and seed.
  if (record.sensing) {
    const records::SensingConditions& s = *record.sensing;
    const std::string seed = std::to_string(s.seed);
    if (s.observer) {
      const records::ObserverConditions& o = *s.observer;
      lines.push_back(
          texts::Format(texts::Msg::LabOutcomeEstimate, {texts::Text(ObserverKindName(o.kalman, o.polesInZ)), seed}));
      // The position's noise is held in metres and shown in thousandths: 0.002 reads as 2.
      std::string noise = texts::Format(texts::Msg::LabOutcomeNoise, {Short(s.positionMetres * 1000.0),
                                                                      Short(s.angle1Degrees), Short(s.angle2Degrees)});
      if (s.disturbanceKgp != 0) noise += texts::Format(texts::Msg::LabOutcomeNoiseForce, {Short(s.disturbanceKgp)});
      lines.push_back(noise);
    } else {
      lines.push_back(texts::Format(texts::Msg::LabOutcomeRandomForce, {Short(s.disturbanceKgp), seed}));
    }
  }
  return lines;
}

std::string AtTime(const records::RunRecord& record) {
  const float t = records::EndTime(record);
  // Rounded to the hundredth before it becomes text: 12.346 gives 12.35. The second figure is the
  // number of checks logged, the first and the last included.
  return texts::Format(texts::Msg::LabRunAtTime,
                       {Short(std::round(t * 100) / 100), std::to_string(record.checks.size())});
}

}  // namespace

// Without a keeper nothing is stored and the pages go on as usual; the callers here also hold the
// record in state.lastRun.
void KeepRecord(const LabServices& services, const records::RunRecord& record) {
  // The keeper says on standard error what it could not do, and never throws.
  if (services.keeper != nullptr) services.keeper->Keep(record);
}

// The observer's settings enter the record only if the run used an observer; otherwise conditions
// stays empty, whatever the settings page last held.
records::RunRecord RecordOfLabRun(const core::lab::LabRun& run, const core::lab::LabRunOptions& options,
                                  const records::DateTime& when, const ObserverSettings& observer) {
  std::optional<records::ObserverConditions> conditions;
  if (options.observed) {
    // emplace returns a reference to the value inside the optional, so what is set through c is
    // set in conditions.
    records::ObserverConditions& c = conditions.emplace();
    c.kalman = observer.kalman;
    c.polesInZ = observer.polesInZ;
    // A Kalman observer is recorded by its weight and one designed by poles by its poles, in the
    // plane they were given in; the fields of the other kind keep their defaults.
    if (!c.kalman) {
      const core::lab::Poles& poles = observer.polesInZ ? observer.zPoles : observer.sPoles;
      for (std::size_t i = 0; i < poles.size(); ++i) c.poles[i] = std::complex<float>(poles[i]);
    }
    if (c.kalman) c.accelerationWeight = static_cast<float>(observer.accelerationWeight);
  }
  return records::RecordOfLabRun(run, options, PALINDRETO_VERSION, when, conditions);
}

// Takes the largest absolute values over the checks, the distance from x[1]. With no checks the
// figures keep their initial values.
RunFigures FiguresOf(const records::RunRecord& record) {
  RunFigures figures;
  for (std::size_t i = 0; i < record.checks.size(); ++i) {
    const core::CheckEntry& check = record.checks[i];
    figures.largestDistance = std::max(figures.largestDistance, std::fabs(static_cast<double>(check.x[1])));
    // The last check's force moved nothing, as the run ended there: of 3 checks only the forces of
    // the first two count. Written as i + 1 < size because size - 1 would wrap round on an empty
    // unsigned size.
    const bool applied = check.hasForce && i + 1 < record.checks.size();
    if (applied) figures.largestForceN = std::max(figures.largestForceN, std::fabs(static_cast<double>(check.forceN)));
  }
  return figures;
}

namespace {

// The outcome page's text, out of line: it never waits (see DesignPages.cpp).
[[gnu::noinline]] void DrawOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName,
                                   std::optional<std::size_t> shownUpTo) {
  StartPage(pc, texts::Text(texts::Msg::LabOutcomeTitle));
  // The row is carried down the page, since the parts above vary in height: with the law shown the
  // conditions start at row 7, without it at row 3.
  int row = 3;
  if (record.hasGains) {
    Say(pc, row, 2, texts::Format(texts::Msg::LabOutcomeLaw, {LawWords(lawName)}));
    ShowGains(pc, row + 1, core::lab::FromGameGains(record.model.feedbackGains));
    row += 4;
  }
  // Gathered before any is drawn, because their number sets the gap: 7 lines keep the blank rows,
  // 8 or more give them up.
  const std::vector<std::string> conditions = ConditionLines(record);
  // Many conditions (a pendulum other than the design's, an observer) leave out the blank rows.
  const int gap = conditions.size() > 7 ? 0 : 1;
  for (const std::string& line : conditions) Say(pc, row++, 2, line);
  row += gap;
  if (record.end == core::RunEnd::Stabilised) {
    SayCentred(pc, row, texts::Text(texts::Msg::LabStabilised), kTitleColour);
  } else if (record.end == core::RunEnd::Fallen && record.fall == core::FallTest::Track) {
    SayCentred(pc, row, texts::Text(texts::Msg::LabFellTrack), kTitleColour);
    // Moves row itself, so that the time and the figures below shift down with the second line of
    // the verdict.
    SayCentred(pc, ++row, texts::Format(texts::Msg::LabFellTrackBeyond, {TrackLimitText()}), kTitleColour);
  } else if (record.end == core::RunEnd::Fallen && record.fall != core::FallTest::None) {
    SayCentred(pc, row, texts::Text(texts::Msg::ReplayFell), kTitleColour);
    SayCentred(pc, ++row, records::FallReason(record.fall), kTitleColour);
  } else {
    SayCentred(pc, row, texts::Text(texts::Msg::ReplayTimeUp), kTitleColour);
  }
  SayCentred(pc, row + 1, AtTime(record), kTitleColour);
  const RunFigures figures = FiguresOf(record);
  // With a gap of 1 this changes nothing and a blank row follows the time; with 0 the figures move
  // up one. At the fullest, with the law, 10 conditions and a fall in two lines, the verdict is on
  // rows 17 and 18, the time on 19, the figures on 20 and 21 and the last note on 24.
  row += gap - 1;
  Say(pc, row + 3, 2,
      texts::Format(texts::Msg::LabLargestForce, {Fitted(figures.largestForceN / core::kNewtonsPerKilogramForce, 6),
                                                  Fitted(figures.largestForceN, 6)}));
  Say(pc, row + 4, 2, texts::Format(texts::Msg::LabLargestDistance, {Fitted(figures.largestDistance, 8, 3)}));
  if (shownUpTo) {
    Say(pc, row + 6, 2, texts::Format(texts::Msg::LabShownUpTo, {std::to_string(*shownUpTo)}));
    Say(pc, row + 7, 2, texts::Text(texts::Msg::LabThenOffScreen));
  }
}

}  // namespace

void ShowOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName,
                 const OutcomeShowing& showing) {
  DrawOutcome(pc, record, lawName, showing.shownUpTo);
  if (showing.unhurried) LetThePageBeSeen(pc);
  WaitOnPage(pc, texts::Text(texts::Msg::LabKeyPlot));
}

std::string RunAndShow(pc::Pc& pc, LabState& state, const LabServices& services,
                       const core::lab::LabRunOptions& options, std::string_view plotHintUtf8) {
  // The run is computed to its end before anything is shown; the replay below only draws its
  // record, so leaving the replay early changes neither the outcome nor what is kept.
  const core::lab::LabRun run = core::lab::RunLaw(options);
  records::RunRecord record =
      RecordOfLabRun(run, options, services.now ? services.now() : records::DateTime{}, state.observer);
  // The kind and the law's name are set here because RecordOfLabRun is given the run and its
  // options, not the laboratory's state.
  record.lab->kind = records::LabRunKind::Trial;
  record.lab->law = state.lawName;
  KeepRecord(services, record);
  state.lastRun = record;
  records::ReplayPace pace;
  std::size_t drawn = 0;
  // A restart shows the same record again without computing it anew. The pace lives outside the
  // loop, so the same object serves every showing.
  while (records::ShowRun(pc, record, "laboratorio", pace, &drawn) == records::ShowingEnd::Restart) {}
  OutcomeShowing showing;
  // Set only when the showing stopped short of the log: 200 checks drawn out of 500 make the
  // outcome page say it was shown up to 200.
  if (drawn < record.checks.size()) showing.shownUpTo = drawn;
  ShowOutcome(pc, record, state.lawName, showing);
  ShowPlot(pc, record);
  // An empty hint stands for the menu's. What WaitOnPlot returns is handed on, so that a caller
  // with a hint of its own can act on it.
  return WaitOnPlot(pc, plotHintUtf8.empty() ? texts::Text(texts::Msg::LabKeyMenu) : plotHintUtf8);
}

// Asks for the settings one at a time, redrawing the table after each answer, then runs the law
// with them. The answers gather in a copy, and leaving at any question keeps the trial's previous
// settings.
void TryLaw(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, texts::Text(texts::Msg::LabTrialTitle));
  Say(pc, 3, 2, texts::Format(texts::Msg::LabMenuLaw, {LawWords(state.lawName)}));
  ShowGains(pc, 4, state.gains);
  int row = 15;
  const std::string help = texts::Format(texts::Msg::LabTrialHelp, {TrackLimitText()});
  for (std::string_view line : game::LinesOf(help)) Say(pc, row++, 1, line);
  // How the law sees the pendulum, and which pendulum: the observer's and the other pendulum's pages.
  std::string seen = state.observer.on
                         ? texts::String(state.observer.kalman ? texts::Msg::LabSeenKalman : texts::Msg::LabSeenPoles)
                         : "";
  // The other pendulum's words have two forms: one that stands alone and one that follows the
  // observer's.
  if (!state.trial.factors.AllOne())
    seen += texts::Text(seen.empty() ? texts::Msg::LabSeenOther : texts::Msg::LabSeenOtherToo);
  if (!seen.empty()) Say(pc, 14, 2, seen, kValueColour);
  TrialSettings s = state.trial;
  ShowSettings(pc, s);
  const auto model =
      AskChoice(pc, texts::Text(texts::Msg::LabModelChoice), 1, 2, s.model == core::lab::ModelKind::Linear ? 1 : 2);
  if (!model) return;
  s.model = *model == 1 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  ShowSettings(pc, s);
  const auto angle1 = AskNumber(pc, texts::Text(texts::Msg::LabStartAngle1), s.angle1, Bounds{-89, 89});
  if (!angle1) return;
  s.angle1 = *angle1;
  ShowSettings(pc, s);
  const auto angle2 = AskNumber(pc, texts::Text(texts::Msg::LabStartAngle2), s.angle2, Bounds{-179, 179});
  if (!angle2) return;
  s.angle2 = *angle2;
  ShowSettings(pc, s);
  // Two levels of empty: no limit at all means that the user left the page, while a limit whose
  // value is empty is the answer "none", which is stored.
  const auto limit = AskNumberOrNone(pc, texts::Text(texts::Msg::LabAskForceLimit), s.forceLimitKgp, Bounds{0, 1e6});
  if (!limit) return;
  s.forceLimitKgp = limit->value;
  ShowSettings(pc, s);
  const auto rounded = AskYesNo(pc, texts::Text(texts::Msg::LabAskRounded), s.roundAsTyped);
  // Tests whether there was an answer, not what it was: a "no" is a present false and must go on
  // to the next question.
  if (!rounded) return;
  s.roundAsTyped = *rounded;
  ShowSettings(pc, s);
  const auto delayed = AskYesNo(pc, texts::Text(texts::Msg::LabAskDelay), s.delayOneCheck);
  if (!delayed) return;
  s.delayOneCheck = *delayed;
  ShowSettings(pc, s);
  const auto track = AskYesNo(pc, texts::Format(texts::Msg::LabAskTrack, {TrackLimitText()}), s.trackLimit);
  if (!track) return;
  s.trackLimit = *track;
  // Stored before the run, as OptionsOf builds the options from state and not from the copy.
  state.trial = s;
  RunAndShow(pc, state, services, OptionsOf(state));
}

}  // namespace lab
