// The trial of a law: its settings, the run at the true pace, the outcome and the plot.
#include "lab/Trial.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lab/Input.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "records/Replay.h"

namespace lab {
namespace {

constexpr int kSettingsRow = 7;
constexpr int kValueColumn = 17;

std::string Degrees(double angle) {
  std::string text = angle > 0 ? "+" : "";
  text += Short(angle);
  text += "\xc2\xb0";  // the degree sign
  return text;
}

std::string ModelText(core::lab::ModelKind model) {
  return model == core::lab::ModelKind::Linear ? "lineare (del gioco)" : "completo (seni e coseni)";
}

std::string YesNo(bool value) { return value ? "sì" : "no"; }

[[gnu::noinline]] void ShowSettings(pc::Pc& pc, const TrialSettings& s) {
  ClearRows(pc, kSettingsRow, kSettingsRow + 5);
  const std::string rows[][2] = {
      {"Modello", ModelText(s.model)},
      {"Asta 1", Degrees(s.angle1)},
      {"Asta 2", Degrees(s.angle2)},
      {"Limite forza", s.forceLimitKgp ? Short(*s.forceLimitKgp) + " kgp" : "nessuno"},
      {"Arrotondata", YesNo(s.roundAsTyped)},
      {"Ritardo", YesNo(s.delayOneCheck)},
  };
  for (int i = 0; i < 6; ++i) {
    Say(pc, kSettingsRow + i, 2, rows[i][0]);
    Say(pc, kSettingsRow + i, kValueColumn, rows[i][1], kValueColour);
  }
}

// The conditions of the run as lines of the outcome page.
std::vector<std::string> ConditionLines(const records::RunRecord& record) {
  std::vector<std::string> lines;
  const bool full = record.lab && record.lab->fullModel;
  lines.push_back(full ? "Modello completo (seni e coseni)" : "Modello lineare (quello del gioco)");
  lines.push_back("Partenza: asta 1 " + Degrees(record.model.initialAngle1) + ", asta 2 " +
                  Degrees(record.model.initialAngle2));
  if (record.lab) {
    std::string force =
        record.lab->forceLimitKgp ? "Forza al più " + Short(*record.lab->forceLimitKgp) + " kgp" : "Forza senza limite";
    if (record.lab->roundAsTyped) force += ", al centesimo";
    lines.push_back(force);
    if (record.lab->delayOneCheck) lines.push_back("Forza in ritardo di un controllo");
  }
  return lines;
}

std::string AtTime(const records::RunRecord& record) {
  const float t = records::EndTime(record);
  return "a t = " + Short(std::round(t * 100) / 100) + " s, al " + std::to_string(record.checks.size()) +
         "\xc2\xb0 controllo";
}

}  // namespace

void KeepRecord(const LabServices& services, const records::RunRecord& record) {
  // The keeper says on standard error what it could not do, and never throws.
  if (services.keeper != nullptr) services.keeper->Keep(record);
}

records::RunRecord RecordOfLabRun(const core::lab::LabRun& run, const core::lab::LabRunOptions& options,
                                  const records::DateTime& when) {
  records::RunRecord record;
  record.version = PALINDRETO_VERSION;
  record.when = when;
  record.mode = records::Mode::Lab;
  core::SimulationRecord model = core::lab::ModelRecordOf(options);
  model.runMode = records::RunModeOf(records::Mode::Lab);
  model.feedbackGains = core::lab::ToGameGains(options.gains);
  record.model = model;
  record.hasGains = true;
  records::LabConditions lab;
  lab.fullModel = options.model == core::lab::ModelKind::Nonlinear;
  if (std::isfinite(options.forceLimitKgp)) lab.forceLimitKgp = static_cast<float>(options.forceLimitKgp);
  lab.roundAsTyped = options.roundAsTyped;
  lab.delayOneCheck = options.delayOneCheck;
  record.lab = lab;
  record.end = run.outcome.end;
  record.fall = run.outcome.end == core::RunEnd::Fallen ? run.outcome.fall : core::FallTest::None;
  record.hundredthsCount = 5 * run.outcome.checks;
  const std::size_t count = run.samples.size();
  for (std::size_t i = 0; i < count; ++i) {
    const core::lab::LabSample& sample = run.samples[i];
    core::CheckEntry check;
    check.number = static_cast<int>(i) + 1;
    check.t = static_cast<float>(sample.t);
    check.x = core::lab::ToGameVector(sample.x);
    const bool last = i + 1 == count;
    check.hasForce = !last || run.outcome.end == core::RunEnd::TimeLimit;
    check.forceN = static_cast<float>(sample.force);
    if (last && check.hasForce) {
      // At the time limit the law still asks for a force, within the limit, never applied.
      core::lab::LabRunOptions asked = options;
      asked.roundAsTyped = false;
      check.forceN = core::lab::ShapeForce(asked, core::ControlLaw(model.feedbackGains, check.x));
    }
    record.checks.push_back(check);
  }
  return record;
}

RunFigures FiguresOf(const records::RunRecord& record) {
  RunFigures figures;
  for (std::size_t i = 0; i < record.checks.size(); ++i) {
    const core::CheckEntry& check = record.checks[i];
    figures.largestDistance = std::max(figures.largestDistance, std::fabs(static_cast<double>(check.x[1])));
    const bool applied = check.hasForce && i + 1 < record.checks.size();
    if (applied) figures.largestForceN = std::max(figures.largestForceN, std::fabs(static_cast<double>(check.forceN)));
  }
  return figures;
}

namespace {

// The outcome page's text, out of line: it never waits (see DesignPages.cpp).
[[gnu::noinline]] void DrawOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName) {
  StartPage(pc, "ESITO DELLA CORSA");
  int row = 3;
  if (record.hasGains) {
    Say(pc, row, 2, "Legge " + lawName);
    ShowGains(pc, row + 1, core::lab::FromGameGains(record.model.feedbackGains));
    row += 4;
  }
  for (const std::string& line : ConditionLines(record)) Say(pc, row++, 2, line);
  row += 1;
  if (record.end == core::RunEnd::Stabilised) {
    SayCentred(pc, row, "Il pendolo è stabilizzato", kTitleColour);
  } else if (record.end == core::RunEnd::Fallen && record.fall != core::FallTest::None) {
    SayCentred(pc, row, "Il pendolo è caduto:", kTitleColour);
    SayCentred(pc, ++row, records::FallReason(record.fall), kTitleColour);
  } else {
    SayCentred(pc, row, "Tempo scaduto: 160 secondi", kTitleColour);
  }
  SayCentred(pc, row + 1, AtTime(record), kTitleColour);
  const RunFigures figures = FiguresOf(record);
  Say(pc, row + 3, 2,
      "Forza più grande: " + Short(figures.largestForceN / core::kNewtonsPerKilogramForce) + " kgp (" +
          Short(figures.largestForceN) + " N)");
  Say(pc, row + 4, 2, "Carrello al più a " + Short(figures.largestDistance, 3) + " m dal centro");
}

}  // namespace

void ShowOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName) {
  DrawOutcome(pc, record, lawName);
  WaitOnPage(pc, "Un tasto: il grafico della corsa");
}

void RunAndShow(pc::Pc& pc, LabState& state, const LabServices& services, const core::lab::LabRunOptions& options) {
  const core::lab::LabRun run = core::lab::RunLaw(options);
  const records::RunRecord record = RecordOfLabRun(run, options, services.now ? services.now() : records::DateTime{});
  KeepRecord(services, record);
  state.lastRun = record;
  records::ReplayPace pace;
  while (records::ShowRun(pc, record, "laboratorio", pace) == records::ShowingEnd::Restart) {}
  ShowOutcome(pc, record, state.lawName);
  ShowPlot(pc, record);
  WaitOnPlot(pc, "Un tasto: il menu");
}

void TryLaw(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "PROVA LA LEGGE");
  Say(pc, 3, 2, "Legge " + state.lawName + ":");
  ShowGains(pc, 4, state.gains);
  Say(pc, 14, 1, " Il modello completo ha seni e coseni;");
  Say(pc, 15, 1, " il limite satura la forza; arrotondata");
  Say(pc, 16, 1, " al centesimo, la forza è come battuta;");
  Say(pc, 17, 1, " in ritardo, arriva al controllo dopo.");
  TrialSettings s = state.trial;
  ShowSettings(pc, s);
  const auto model =
      AskChoice(pc, "Modello: 1 lineare, 2 completo", 1, 2, s.model == core::lab::ModelKind::Linear ? 1 : 2);
  if (!model) return;
  s.model = *model == 1 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  ShowSettings(pc, s);
  const auto angle1 = AskNumber(pc, "Asta 1 alla partenza, gradi", s.angle1, Bounds{-89, 89});
  if (!angle1) return;
  s.angle1 = *angle1;
  ShowSettings(pc, s);
  const auto angle2 = AskNumber(pc, "Asta 2 alla partenza, gradi", s.angle2, Bounds{-179, 179});
  if (!angle2) return;
  s.angle2 = *angle2;
  ShowSettings(pc, s);
  const auto limit = AskNumberOrNone(pc, "Limite della forza, kgp", s.forceLimitKgp, Bounds{0, 1e6});
  if (!limit) return;
  s.forceLimitKgp = limit->value;
  ShowSettings(pc, s);
  const auto rounded = AskYesNo(pc, "Forza arrotondata al centesimo", s.roundAsTyped);
  if (!rounded) return;
  s.roundAsTyped = *rounded;
  ShowSettings(pc, s);
  const auto delayed = AskYesNo(pc, "Ritardo di un controllo", s.delayOneCheck);
  if (!delayed) return;
  s.delayOneCheck = *delayed;
  state.trial = s;
  RunAndShow(pc, state, services, OptionsOf(state));
}

}  // namespace lab
