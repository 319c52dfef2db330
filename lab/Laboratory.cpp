// The laboratory's menu and the state it keeps between pages.
#include "lab/Laboratory.h"

#include <string>

#include "game/GameLoop.h"
#include "game/Pages.h"
#include "lab/Input.h"
#include "lab/ObserverPage.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "lab/PolePlane.h"
#include "lab/RecordsPage.h"
#include "lab/RecoveryMapPage.h"
#include "lab/Training.h"
#include "lab/Trial.h"
#include "texts/Texts.h"

namespace lab {
namespace {

enum Choice {
  kEnd = 0,
  kPoles = 1,
  kLqr = 2,
  kGains = 3,
  kTrial = 4,
  kTraining = 5,
  kPlot = 6,
  kReview = 7,
  kPlane = 8,
  kMap = 9,
  kObserver = 10,
  kPendulum = 11,
};

[[gnu::noinline]] void ShowMenu(pc::Pc& pc, const LabState& state) {
  StartPage(pc, texts::Text(texts::Msg::LabTitle));
  int row = 3;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabIntro))) Say(pc, row++, 1, line);
  // The twelve entries, 1 to 11 and 0, from row 6.
  row = 6;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabMenu))) Say(pc, row++, 1, line, kValueColour);
  Say(pc, 18, 2, texts::Format(texts::Msg::LabMenuLaw, {LawWords(state.lawName)}));
  ShowGains(pc, 19, state.gains);
}

// The map of the law with the trial's proposals, a cell picked run and shown as a trial is, and
// the map again after its plot unless M there asks for the menu.
void ShowRecoveryMapOfLaw(pc::Pc& pc, LabState& state, const LabServices& services) {
  MapChoices choices{state.trial.model, state.trial.trackLimit};
  // The law on the state or on its estimate, on the design's pendulum or another: the trial's;
  // the force's limits are the map's own (none).
  const core::lab::LabRunOptions trial = OptionsOf(state);
  core::lab::LabRunOptions run;
  run.parameters = trial.parameters;
  run.gains = trial.gains;
  run.factors = trial.factors;
  run.observed = trial.observed;
  run.observerGains = trial.observerGains;
  run.noise = trial.noise;
  ShowRecoveryMap(pc, run, choices, [&](const core::lab::LabRunOptions& options) {
    return !IsBack(RunAndShow(pc, state, services, options, texts::Text(texts::Msg::LabMenuOrMap)));
  });
  state.trial.model = choices.model;
  state.trial.trackLimit = choices.trackLimit;
}

}  // namespace

std::string LawWords(std::string_view law) {
  // The law's name as a record keeps it ("dai poli in z (interi)"), in the player's language.
  constexpr std::string_view kWhole = " (interi)";
  const bool whole = law.ends_with(kWhole);
  if (whole) law.remove_suffix(kWhole.size());
  static constexpr std::pair<std::string_view, texts::Msg> kWords[] = {
      {"della lezione", texts::Msg::LabLawLesson},       {"dai poli", texts::Msg::LabLawPoles},
      {"dai poli in z", texts::Msg::LabLawPolesZ},       {"dai poli z = e^(sT)", texts::Msg::LabLawPolesMapped},
      {"ottima (LQR)", texts::Msg::LabLawLqr},           {"ottima in z (LQR)", texts::Msg::LabLawLqrZ},
      {"dai guadagni scritti", texts::Msg::LabLawTyped},
  };
  std::string words(law);
  for (const auto& [name, message] : kWords) {
    if (law == name) words = texts::Text(message);
  }
  return whole ? texts::Format(texts::Msg::LabLawWhole, {words}) : words;
}

void ShowGains(pc::Pc& pc, int row, const core::lab::Vector6& gains) {
  // Three gains a row, each in a column of nine characters and a blank.
  constexpr std::size_t kWidth = 9;
  for (int line = 0; line < 2; ++line) {
    std::string text;
    for (int i = 3 * line; i < 3 * line + 3; ++i) {
      const std::string gain = SignedFitted(gains(i), kWidth);
      text += Numbered("k", i + 1, gain) + std::string(kWidth + 1 - gain.size(), ' ');
    }
    ClearRows(pc, row + line, row + line);
    Say(pc, row + line, 2, text, kValueColour);
  }
}

PlaneOptions PlaneOfLaw(const LabState& state) {
  return PlaneOptions{state.lawInZ, state.lawInZ && state.trial.delayOneCheck};
}

core::lab::LabRunOptions OptionsOf(const LabState& state) {
  core::lab::LabRunOptions options;
  options.model = state.trial.model;
  options.parameters = state.parameters;
  options.gains = state.gains;
  options.start.angle1 = state.trial.angle1;
  options.start.angle2 = state.trial.angle2;
  options.forceLimitKgp = state.trial.forceLimitKgp ? *state.trial.forceLimitKgp : INFINITY;
  options.roundAsTyped = state.trial.roundAsTyped;
  options.delayOneCheck = state.trial.delayOneCheck;
  options.trackLimit = state.trial.trackLimit;
  options.factors = state.trial.factors;
  options.noise = state.observer.noise;
  if (state.observer.on) {
    options.observed = true;
    options.observerGains = core::lab::ToGameObserverGains(state.observer.gains);
  }
  return options;
}

void RunLaboratory(pc::Pc& pc, const LabServices& services) {
  LabState state;
  state.poles = LessonPoles();
  std::string message;
  for (;;) {
    ShowMenu(pc, state);
    if (!message.empty()) SayMessage(pc, message);
    message.clear();
    const auto choice = AskChoice(pc, texts::Text(texts::Msg::LabChoice), 0, 11);
    if (!choice) continue;  // "M" on the menu: the menu again
    switch (*choice) {
      case kEnd:
        game::EndProgram(pc);
      case kPoles:
        DesignByPoles(pc, state, services);
        break;
      case kLqr:
        DesignLqr(pc, state, services);
        break;
      case kGains:
        TypeGains(pc, state, services);
        break;
      case kTrial:
        TryLaw(pc, state, services);
        break;
      case kTraining:
        Train(pc, state, services);
        break;
      case kPlot:
        if (!state.lastRun) {
          message = texts::String(texts::Msg::LabNoRunYet);
          break;
        }
        ShowPlot(pc, *state.lastRun);
        WaitOnPlot(pc, texts::Text(texts::Msg::LabKeyMenu));
        break;
      case kReview:
        ReviewRecords(pc, services);
        break;
      case kPlane:
        ShowPolePlane(pc, state.parameters, state.gains, PlaneOfLaw(state));
        break;
      case kMap:
        ShowRecoveryMapOfLaw(pc, state, services);
        break;
      case kObserver:
        ShowObserverPage(pc, state, services);
        break;
      case kPendulum:
        ChangePendulum(pc, state, services);
        break;
      default:
        break;
    }
  }
}

}  // namespace lab
