// The trial of a law: its settings, the run at the true pace, the outcome and the plot.
#include "lab/Trial.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lab/Input.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "records/LabRecord.h"
#include "records/Replay.h"

namespace lab {
namespace {

constexpr int kSettingsRow = 7;
constexpr int kSettings = 7;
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

// The distance from the centre beyond which the cart is off the track: "0.72".
std::string TrackLimitText() { return Short(core::kTrackLimitMetres, 3); }

}  // namespace

[[gnu::noinline]] void ShowTrialSettings(pc::Pc& pc, int row, const TrialSettings& s, int count) {
  count = std::clamp(count, 0, kSettings);
  ClearRows(pc, row, row + count - 1);
  const std::string rows[kSettings][2] = {
      {"Modello", ModelText(s.model)},
      {"Asta 1", Degrees(s.angle1)},
      {"Asta 2", Degrees(s.angle2)},
      {"Limite forza", s.forceLimitKgp ? Fitted(*s.forceLimitKgp, 14, 6) + " kgp" : "nessuno"},
      {"Arrotondata", YesNo(s.roundAsTyped)},
      {"Ritardo", YesNo(s.delayOneCheck)},
      {"Binario", s.trackLimit ? "cade oltre " + TrackLimitText() + " m" : "senza limite"},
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
  label.resize(9, ' ');
  for (const float value : {r.length1, r.length2, r.cartMass, r.mass1, r.mass2}) {
    std::string text = Fitted(value, 5, 4);
    text.resize(6, ' ');
    label += text;
  }
  return label;
}

// The conditions of the run as lines of the outcome page.
std::vector<std::string> ConditionLines(const records::RunRecord& record) {
  std::vector<std::string> lines;
  const bool full = record.lab && record.lab->fullModel;
  lines.push_back(full ? "Modello completo (seni e coseni)" : "Modello lineare (quello del gioco)");
  lines.push_back("Partenza: aste a " + Degrees(record.model.initialAngle1) + " e " +
                  Degrees(record.model.initialAngle2));
  if (record.lab) {
    std::string force = record.lab->forceLimitKgp ? "Forza al più " + Fitted(*record.lab->forceLimitKgp, 10, 6) + " kgp"
                                                  : "Forza senza limite";
    if (record.lab->roundAsTyped) force += ", al centesimo";
    lines.push_back(force);
    if (record.lab->delayOneCheck) lines.push_back("Forza in ritardo di un controllo");
    lines.push_back(record.lab->trackLimit ? "Binario: cade oltre " + TrackLimitText() + " m dal centro"
                                           : "Binario senza limite");
  }
  if (record.design) {
    lines.push_back("         l1    l2    M     m1    m2");
    lines.push_back(ParametersRow("Progetto", *record.design));
    lines.push_back(ParametersRow("Pendolo", record.model));
  }
  if (record.sensing) {
    const records::SensingConditions& s = *record.sensing;
    const std::string seed = "seme " + std::to_string(s.seed);
    if (s.observer) {
      const records::ObserverConditions& o = *s.observer;
      lines.push_back(std::string("Stima: ") +
                      (o.kalman     ? "Kalman"
                       : o.polesInZ ? "poli in z"
                                    : "poli in s") +
                      ", " + seed);
      std::string noise = "Rumore " + Short(s.positionMetres * 1000.0) + " mm, " + Short(s.angle1Degrees) +
                          "\xc2\xb0, " + Short(s.angle2Degrees) + "\xc2\xb0";
      if (s.disturbanceKgp != 0) noise += "; forza " + Short(s.disturbanceKgp) + " kgp";
      lines.push_back(noise);
    } else {
      lines.push_back("Forza casuale " + Short(s.disturbanceKgp) + " kgp, " + seed);
    }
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
                                  const records::DateTime& when, const ObserverSettings& observer) {
  std::optional<records::ObserverConditions> conditions;
  if (options.observed) {
    records::ObserverConditions& c = conditions.emplace();
    c.kalman = observer.kalman;
    c.polesInZ = observer.polesInZ;
    if (!c.kalman) {
      const core::lab::Poles& poles = observer.polesInZ ? observer.zPoles : observer.sPoles;
      for (std::size_t i = 0; i < poles.size(); ++i) c.poles[i] = std::complex<float>(poles[i]);
    }
    if (c.kalman) c.accelerationWeight = static_cast<float>(observer.accelerationWeight);
  }
  return records::RecordOfLabRun(run, options, PALINDRETO_VERSION, when, conditions);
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
[[gnu::noinline]] void DrawOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName,
                                   std::optional<std::size_t> shownUpTo) {
  StartPage(pc, "ESITO DELLA CORSA");
  int row = 3;
  if (record.hasGains) {
    Say(pc, row, 2, "Legge " + lawName);
    ShowGains(pc, row + 1, core::lab::FromGameGains(record.model.feedbackGains));
    row += 4;
  }
  const std::vector<std::string> conditions = ConditionLines(record);
  // Many conditions (a pendulum other than the design's, an observer) leave out the blank rows.
  const int gap = conditions.size() > 7 ? 0 : 1;
  for (const std::string& line : conditions) Say(pc, row++, 2, line);
  row += gap;
  if (record.end == core::RunEnd::Stabilised) {
    SayCentred(pc, row, "Il pendolo è stabilizzato", kTitleColour);
  } else if (record.end == core::RunEnd::Fallen && record.fall == core::FallTest::Track) {
    SayCentred(pc, row, "Il pendolo è caduto: il carrello", kTitleColour);
    SayCentred(pc, ++row, "fuori dal binario, oltre " + TrackLimitText() + " m", kTitleColour);
  } else if (record.end == core::RunEnd::Fallen && record.fall != core::FallTest::None) {
    SayCentred(pc, row, "Il pendolo è caduto:", kTitleColour);
    SayCentred(pc, ++row, records::FallReason(record.fall), kTitleColour);
  } else {
    SayCentred(pc, row, "Tempo scaduto: 160 secondi", kTitleColour);
  }
  SayCentred(pc, row + 1, AtTime(record), kTitleColour);
  const RunFigures figures = FiguresOf(record);
  row += gap - 1;
  Say(pc, row + 3, 2,
      "Forza più grande: " + Fitted(figures.largestForceN / core::kNewtonsPerKilogramForce, 6) + " kgp (" +
          Fitted(figures.largestForceN, 6) + " N)");
  Say(pc, row + 4, 2, "Carrello al più a " + Fitted(figures.largestDistance, 8, 3) + " m dal centro");
  if (shownUpTo) {
    Say(pc, row + 6, 2, "Corsa mostrata fino al " + std::to_string(*shownUpTo) + "\xc2\xb0 controllo:");
    Say(pc, row + 7, 2, "poi il carrello esce dallo schermo.");
  }
}

}  // namespace

void ShowOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName,
                 const OutcomeShowing& showing) {
  DrawOutcome(pc, record, lawName, showing.shownUpTo);
  if (showing.unhurried) LetThePageBeSeen(pc);
  WaitOnPage(pc, "Un tasto: il grafico della corsa");
}

std::string RunAndShow(pc::Pc& pc, LabState& state, const LabServices& services,
                       const core::lab::LabRunOptions& options, std::string_view plotHintUtf8) {
  const core::lab::LabRun run = core::lab::RunLaw(options);
  records::RunRecord record =
      RecordOfLabRun(run, options, services.now ? services.now() : records::DateTime{}, state.observer);
  record.lab->kind = records::LabRunKind::Trial;
  record.lab->law = state.lawName;
  KeepRecord(services, record);
  state.lastRun = record;
  records::ReplayPace pace;
  std::size_t drawn = 0;
  while (records::ShowRun(pc, record, "laboratorio", pace, &drawn) == records::ShowingEnd::Restart) {}
  OutcomeShowing showing;
  if (drawn < record.checks.size()) showing.shownUpTo = drawn;
  ShowOutcome(pc, record, state.lawName, showing);
  ShowPlot(pc, record);
  return WaitOnPlot(pc, plotHintUtf8);
}

void TryLaw(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "PROVA LA LEGGE");
  Say(pc, 3, 2, "Legge " + state.lawName + ":");
  ShowGains(pc, 4, state.gains);
  Say(pc, 15, 1, " Il modello completo ha seni e coseni;");
  Say(pc, 16, 1, " il limite satura la forza; arrotondata");
  Say(pc, 17, 1, " al centesimo, la forza è come battuta;");
  Say(pc, 18, 1, " in ritardo, arriva al controllo dopo;");
  Say(pc, 19, 1, " col binario, il carrello oltre " + TrackLimitText() + " m");
  Say(pc, 20, 1, " dal centro cade, come nel gioco.");
  // How the law sees the pendulum, and which pendulum: the observer's and the other pendulum's pages.
  std::string seen =
      state.observer.on ? (state.observer.kalman ? "Sulla stima di Kalman" : "Sulla stima dai poli") : "";
  if (!state.trial.factors.AllOne()) seen += seen.empty() ? "Su un pendolo diverso" : ", pendolo diverso";
  if (!seen.empty()) Say(pc, 14, 2, seen, kValueColour);
  TrialSettings s = state.trial;
  ShowSettings(pc, s);
  const auto model =
      AskChoice(pc, "Modello: 1 lineare, 2 completo", 1, 2, s.model == core::lab::ModelKind::Linear ? 1 : 2);
  if (!model) return;
  s.model = *model == 1 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  ShowSettings(pc, s);
  const auto angle1 = AskNumber(pc, "Asta 1 al via, gradi", s.angle1, Bounds{-89, 89});
  if (!angle1) return;
  s.angle1 = *angle1;
  ShowSettings(pc, s);
  const auto angle2 = AskNumber(pc, "Asta 2 al via, gradi", s.angle2, Bounds{-179, 179});
  if (!angle2) return;
  s.angle2 = *angle2;
  ShowSettings(pc, s);
  const auto limit = AskNumberOrNone(pc, "Limite della forza, kgp", s.forceLimitKgp, Bounds{0, 1e6});
  if (!limit) return;
  s.forceLimitKgp = limit->value;
  ShowSettings(pc, s);
  const auto rounded = AskYesNo(pc, "Arrotondata al centesimo", s.roundAsTyped);
  if (!rounded) return;
  s.roundAsTyped = *rounded;
  ShowSettings(pc, s);
  const auto delayed = AskYesNo(pc, "Ritardo di un controllo", s.delayOneCheck);
  if (!delayed) return;
  s.delayOneCheck = *delayed;
  ShowSettings(pc, s);
  const auto track = AskYesNo(pc, "Limite del binario, " + TrackLimitText() + " m", s.trackLimit);
  if (!track) return;
  s.trackLimit = *track;
  state.trial = s;
  RunAndShow(pc, state, services, OptionsOf(state));
}

}  // namespace lab
