// The design pages: the law by pole placement, the optimal law (LQR) and the gains typed.
#include <cmath>
#include <string>

#include "core/PolePlacement.h"
#include "lab/Input.h"
#include "lab/Laboratory.h"
#include "lab/Page.h"
#include "lab/PolePlane.h"
#include "lab/Trial.h"

namespace lab {
namespace {

constexpr int kFirstRow = 8;  // the rows of the six values
constexpr int kGainColumn = 17;
constexpr int kCheckColumn = 30;
constexpr int kNoteRow = 15;   // a line or two on the design
constexpr int kOfferRow = 18;  // what may follow a design

// The units of the gains k1..k6: newtons per unit of x1..x6.
constexpr const char* kGainUnits[] = {"N/m", "N s/m", "N/rad", "N s/rad", "N/rad", "N s/rad"};

// The values a page shows are drawn out of line: in the browser only the code that waits for
// keys is made able to wait, and these never wait.
[[gnu::noinline]] void ShowGainsAndPoles(pc::Pc& pc, const core::lab::Vector6& gains, const core::lab::Poles& poles) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, kGainColumn, std::string(kColumns - kGainColumn + 1, ' '));
    Say(pc, kFirstRow + i, kGainColumn, Numbered("k", i + 1, Signed(gains(i))), kValueColour);
    Say(pc, kFirstRow + i, kCheckColumn, PoleText(poles[static_cast<std::size_t>(i)], 3), kValueColour);
  }
}

[[gnu::noinline]] void ShowPoleColumn(pc::Pc& pc, const core::lab::Poles& poles) {
  for (int i = 0; i < 6; ++i) {
    ClearRows(pc, kFirstRow + i, kFirstRow + i);
    Say(pc, kFirstRow + i, 2, Numbered("p", i + 1, PoleText(poles[static_cast<std::size_t>(i)])), kValueColour);
  }
}

[[gnu::noinline]] void ShowWeights(pc::Pc& pc, const core::lab::LqrWeights& weights) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, 2, std::string(kGainColumn - 2, ' '));
    Say(pc, kFirstRow + i, 2, Numbered("q", i + 1, Short(weights.state[static_cast<std::size_t>(i)])), kValueColour);
  }
  ClearRows(pc, kFirstRow + 6, kFirstRow + 6);
  Say(pc, kFirstRow + 6, 2, "r  " + Short(weights.force), kValueColour);
}

[[gnu::noinline]] void ShowTypedGains(pc::Pc& pc, const core::lab::Vector6& gains) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, 2, std::string(kCheckColumn - 2, ' '));
    Say(pc, kFirstRow + i, 2, Numbered("k", i + 1, Signed(gains(i))) + " " + kGainUnits[i], kValueColour);
  }
}

[[gnu::noinline]] void ShowClosedLoop(pc::Pc& pc, const core::lab::Poles& poles) {
  bool stable = true;
  for (int i = 0; i < 6; ++i) {
    const std::complex<double> pole = poles[static_cast<std::size_t>(i)];
    stable = stable && pole.real() < 0;
    Say(pc, kFirstRow + i, kCheckColumn, PoleText(pole, 3), kValueColour);
  }
  if (stable) {
    Say(pc, kNoteRow, 2, "Autovalori a parte reale negativa:");
    Say(pc, kNoteRow + 1, 2, "il sistema lineare è stabile.");
  } else {
    Say(pc, kNoteRow, 2, "Un autovalore a parte reale >= 0:", kMessageColour);
    Say(pc, kNoteRow + 1, 2, "il sistema lineare è instabile.", kMessageColour);
  }
}

[[gnu::noinline]] void ShowWholeGains(pc::Pc& pc, const core::lab::Vector6& gains) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, kGainColumn, Numbered("k", i + 1, Signed(gains(i))) + " ", kValueColour);
  }
}

// The offer after a design: back to the menu, the poles on their plane, the trial of the law,
// or the gains cut to whole numbers as the lesson gives them ("a conti fatti").
void OfferNext(pc::Pc& pc, LabState& state, const LabServices& services) {
  Say(pc, kOfferRow, 2, "0 il menu   1 poli sul piano complesso", kQuestionColour);
  Say(pc, kOfferRow + 1, 2, "2 prova la legge   3 guadagni interi", kQuestionColour);
  for (;;) {
    const auto choice = AskChoice(pc, "Scelta", 0, 3, 0);
    if (!choice || *choice == 0) return;
    if (*choice == 1) ShowPolePlane(pc, state.parameters, state.gains);
    if (*choice == 2) TryLaw(pc, state, services);
    if (*choice == 3) {
      // The lesson's gains are the design's cut to their whole part: -994.96 gives -994.
      for (int i = 0; i < 6; ++i) state.gains(i) = std::trunc(state.gains(i));
      state.lawName += " (interi)";
      ShowWholeGains(pc, state.gains);
      SayMessage(pc, "guadagni troncati all'unità, come nella lezione");
      continue;
    }
    return;
  }
}

}  // namespace

core::lab::Poles LessonPoles() { return {{{-4.8, 0}, {-4.9, 0}, {-5, 0}, {-5.1, 0}, {-5.2, 0}, {-5.3, 0}}}; }

void DesignByPoles(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "PROGETTO PER ASSEGNAZIONE DEI POLI");
  Say(pc, 3, 1, " Scegli i sei autovalori di A+bk', in");
  Say(pc, 4, 1, " 1/sec: numeri reali negativi, o coppie");
  Say(pc, 5, 1, " a+bi (il coniugato a-bi segue da sé).");
  Say(pc, 7, 2, "poli", kTitleColour);
  Say(pc, 7, kGainColumn, "guadagni", kTitleColour);
  Say(pc, 7, kCheckColumn, "verifica", kTitleColour);
  core::lab::Poles poles = state.poles;
  for (;;) {
    ShowPoleColumn(pc, poles);
    bool back = false;
    for (int i = 0; i < 6 && !back; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const auto pole = AskPole(pc, "Polo " + std::to_string(i + 1), poles[at]);
      if (!pole) {
        back = true;
        break;
      }
      if (pole->imag() != 0 && i == 5) {
        SayMessage(pc, "una coppia a+bi vuole due posti: il sesto polo sia reale");
        --i;
        continue;
      }
      poles[at] = *pole;
      if (pole->imag() != 0) poles[at + 1] = std::conj(*pole);
      ShowPoleColumn(pc, poles);
      if (pole->imag() != 0) ++i;  // its conjugate fills the next place
    }
    if (back) return;
    state.poles = poles;
    const core::lab::PolePlacement placement = core::lab::PlacePoles(state.parameters, poles);
    if (!placement.Ok()) {
      SayMessage(pc, std::string(core::lab::RefusalText(placement.refusal)) + ": cambia i poli e riprova");
      continue;
    }
    state.gains = placement.gains;
    state.lawName = "dai poli";
    ShowGainsAndPoles(pc, placement.gains, placement.achieved);
    Say(pc, kNoteRow, 2, "verifica: gli autovalori di A+bk'", kTextColour);
    OfferNext(pc, state, services);
    return;
  }
}

void DesignLqr(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "LEGGE OTTIMA (LQR)");
  Say(pc, 3, 1, " La legge rende minimo l'integrale di");
  Say(pc, 4, 1, " x'Qx + r u²: Q diagonale, pesi q1..q6");
  Say(pc, 5, 1, " dello stato, r della forza (in N).");
  Say(pc, 7, 2, "pesi", kTitleColour);
  Say(pc, 7, kGainColumn, "guadagni", kTitleColour);
  Say(pc, 7, kCheckColumn, "autovalori", kTitleColour);
  core::lab::LqrWeights weights = state.weights;
  for (;;) {
    ShowWeights(pc, weights);
    for (int i = 0; i < 6; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const auto weight = AskNumber(pc, "Peso q" + std::to_string(i + 1), weights.state[at], Bounds{0, 1e9});
      if (!weight) return;
      weights.state[at] = *weight;
      ShowWeights(pc, weights);
    }
    const auto force = AskNumber(pc, "Peso r della forza", weights.force, Bounds{0, 1e9, true});
    if (!force) return;
    weights.force = *force;
    ShowWeights(pc, weights);
    state.weights = weights;
    const core::lab::LqrDesign design = core::lab::DesignLqr(state.parameters, weights);
    if (!design.Ok()) {
      SayMessage(pc, std::string(core::lab::RefusalText(design.refusal)) + ": cambia i pesi e riprova");
      continue;
    }
    state.gains = design.gains;
    state.lawName = "ottima (LQR)";
    ShowGainsAndPoles(pc, design.gains, design.closedLoop);
    OfferNext(pc, state, services);
    return;
  }
}

void TypeGains(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "GUADAGNI SCRITTI A MANO");
  Say(pc, 3, 1, " Scrivi i sei guadagni della legge");
  Say(pc, 4, 1, " u = k1x1 + k2x2 + ... + k6x6 (u in N).");
  Say(pc, 7, 2, "guadagni", kTitleColour);
  Say(pc, 7, kCheckColumn, "autovalori", kTitleColour);
  core::lab::Vector6 gains = state.gains;
  ShowTypedGains(pc, gains);
  for (int i = 0; i < 6; ++i) {
    const auto gain =
        AskNumber(pc, "Guadagno k" + std::to_string(i + 1), std::stod(Signed(gains(i))), Bounds{-1e5, 1e5});
    if (!gain) return;
    gains(i) = *gain;
    ShowTypedGains(pc, gains);
  }
  state.gains = gains;
  state.lawName = "dai guadagni scritti";
  ShowClosedLoop(pc, core::lab::ClosedLoopPoles(core::lab::Linearise(state.parameters), gains));
  OfferNext(pc, state, services);
}

}  // namespace lab
