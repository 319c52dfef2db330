// The design pages: the law by pole placement, the optimal law (LQR) and the gains typed.
#include <algorithm>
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

// The page's table: a row for each of the six values, three columns of fixed width with a blank
// between them. The first holds a pole or a weight (twelve characters: "-0.25+0.125i"), the
// second a gain (eight: "-355.20", "+16465.4"), the third an eigenvalue (eleven: "-8.45+4.12i").
constexpr int kFirstRow = 8;
constexpr int kFirstColumn = 2;
constexpr int kGainColumn = 18;
constexpr int kCheckColumn = 30;
constexpr int kFirstWidth = kGainColumn - kFirstColumn - 4;  // after "p1 ", before the blank
constexpr int kGainWidth = kCheckColumn - kGainColumn - 4;   // after "k1 ", before the blank
constexpr int kCheckWidth = kColumns - kCheckColumn + 1;
constexpr int kTypedGainWidth = 10;  // the gains typed, in the first column with their units
constexpr int kCaptionRow = 14;      // what the check column is, under the table
constexpr int kNoteRow = 15;         // whether the closed loop is stable, two rows
constexpr int kConditionRow = 17;    // on the page of the poles, the gains' condition number
constexpr int kOfferRow = 18;        // what may follow a design

// The units of the gains k1..k6: newtons per unit of x1..x6.
constexpr const char* kGainUnits[] = {"N/m", "N s/m", "N/rad", "N s/rad", "N/rad", "N s/rad"};

// Which page a design was made on, for what the offer after it draws again.
enum class DesignPage { Poles, Lqr, Typed };

// The values a page shows are drawn out of line: in the browser only the code that waits for
// keys is made able to wait, and these never wait.
[[gnu::noinline]] void ShowGainColumn(pc::Pc& pc, const core::lab::Vector6& gains) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, kGainColumn, std::string(kCheckColumn - kGainColumn, ' '));
    Say(pc, kFirstRow + i, kGainColumn, Numbered("k", i + 1, SignedFitted(gains(i), kGainWidth)), kValueColour);
  }
}

[[gnu::noinline]] void ShowCheckColumn(pc::Pc& pc, const core::lab::Poles& eigenvalues) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, kCheckColumn, std::string(kCheckWidth, ' '));
    Say(pc, kFirstRow + i, kCheckColumn, ComplexFitted(eigenvalues[static_cast<std::size_t>(i)], kCheckWidth, 3),
        kValueColour);
  }
}

// Whether the closed loop is stable, on the two rows under the table.
[[gnu::noinline]] void ShowStability(pc::Pc& pc, const core::lab::Poles& eigenvalues) {
  ClearRows(pc, kNoteRow, kNoteRow + 1);
  const bool stable = std::all_of(eigenvalues.begin(), eigenvalues.end(), [](auto p) { return p.real() < 0; });
  if (stable) {
    Say(pc, kNoteRow, 2, "Autovalori a parte reale negativa:");
    Say(pc, kNoteRow + 1, 2, "il sistema lineare è stabile.");
  } else {
    Say(pc, kNoteRow, 2, "Un autovalore a parte reale >= 0:", kMessageColour);
    Say(pc, kNoteRow + 1, 2, "il sistema lineare è instabile.", kMessageColour);
  }
}

[[gnu::noinline]] void ShowPoleColumn(pc::Pc& pc, const core::lab::Poles& poles) {
  for (int i = 0; i < 6; ++i) {
    ClearRows(pc, kFirstRow + i, kFirstRow + i);
    Say(pc, kFirstRow + i, kFirstColumn,
        Numbered("p", i + 1, ComplexFitted(poles[static_cast<std::size_t>(i)], kFirstWidth, 5)), kValueColour);
  }
}

[[gnu::noinline]] void ShowWeights(pc::Pc& pc, const core::lab::LqrWeights& weights) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, kFirstColumn, std::string(kGainColumn - kFirstColumn, ' '));
    Say(pc, kFirstRow + i, kFirstColumn,
        Numbered("q", i + 1, Fitted(weights.state[static_cast<std::size_t>(i)], kFirstWidth, 6)), kValueColour);
  }
  ClearRows(pc, kFirstRow + 6, kFirstRow + 6);
  Say(pc, kFirstRow + 6, kFirstColumn, "r  " + Fitted(weights.force, kFirstWidth, 6), kValueColour);
}

[[gnu::noinline]] void ShowTypedGains(pc::Pc& pc, const core::lab::Vector6& gains) {
  for (int i = 0; i < 6; ++i) {
    Say(pc, kFirstRow + i, kFirstColumn, std::string(kCheckColumn - kFirstColumn, ' '));
    Say(pc, kFirstRow + i, kFirstColumn,
        Numbered("k", i + 1, SignedFitted(gains(i), kTypedGainWidth)) + " " + kGainUnits[i], kValueColour);
  }
}

// What a page shows of a law: its gains, the eigenvalues of its closed loop (on the page of the
// poles each beside the pole it comes nearest) and whether they are stable.
void ShowLaw(pc::Pc& pc, DesignPage page, const core::lab::Vector6& gains, const core::lab::Poles& eigenvalues,
             const core::lab::Poles& asked) {
  if (page == DesignPage::Typed) {
    ShowTypedGains(pc, gains);
  } else {
    ShowGainColumn(pc, gains);
  }
  ShowCheckColumn(pc, page == DesignPage::Poles ? core::lab::PairWithPoles(asked, eigenvalues) : eigenvalues);
  ShowStability(pc, eigenvalues);
}

// The largest gain of a design, when it is more than a gain typed may be: the reason to refuse
// the design, for the message line; empty when every gain may be typed.
std::string GainTooLarge(const core::lab::Vector6& gains, const char* change) {
  int largest = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::fabs(gains(i)) > std::fabs(gains(largest))) largest = i;
  }
  if (std::fabs(gains(largest)) <= kLargestGain) return {};
  return Numbered("k", largest + 1, SignedFitted(gains(largest), kGainWidth)) + " oltre ±" + Fitted(kLargestGain, 8) +
         ", il limite dei guadagni: " + change;
}

// The offer after a design: back to the menu, the poles on their plane, the trial of the law,
// or the gains cut to whole numbers as the lesson gives them ("a conti fatti").
void OfferNext(pc::Pc& pc, LabState& state, const LabServices& services, DesignPage page,
               const core::lab::Poles& asked) {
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
      constexpr std::string_view kWhole = " (interi)";
      if (!state.lawName.ends_with(kWhole)) state.lawName += kWhole;
      const core::lab::Poles eigenvalues =
          core::lab::ClosedLoopPoles(core::lab::Linearise(state.parameters), state.gains);
      ShowLaw(pc, page, state.gains, eigenvalues, asked);
      SayMessage(pc, "guadagni troncati all'unità, come nella lezione; accanto, i loro autovalori");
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
      std::string why(core::lab::RefusalText(placement.refusal));
      if (placement.refusal == core::lab::DesignRefusal::IllConditioned) {
        why += " (condizione " + Fitted(placement.conditionNumber, 5, 2) + " > " +
               Fitted(core::lab::kMaxGainCondition, 5) + ")";
      }
      SayMessage(pc, why + ": cambia i poli e riprova");
      continue;
    }
    if (const std::string tooLarge = GainTooLarge(placement.gains, "scegli poli più lenti"); !tooLarge.empty()) {
      SayMessage(pc, tooLarge);
      continue;
    }
    state.gains = placement.gains;
    state.lawName = "dai poli";
    ShowLaw(pc, DesignPage::Poles, placement.gains, placement.achieved, poles);
    Say(pc, kCaptionRow, 2, "verifica: gli autovalori di A+bk'");
    // How much the poles hang on the gains' last digits.
    Say(pc, kConditionRow, 2, "numero di condizione dei guadagni: " + Fitted(placement.conditionNumber, 5, 2));
    OfferNext(pc, state, services, DesignPage::Poles, poles);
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
    if (const std::string tooLarge = GainTooLarge(design.gains, "scegli un peso r più grande"); !tooLarge.empty()) {
      SayMessage(pc, tooLarge);
      continue;
    }
    state.gains = design.gains;
    state.lawName = "ottima (LQR)";
    ShowLaw(pc, DesignPage::Lqr, design.gains, design.closedLoop, {});
    OfferNext(pc, state, services, DesignPage::Lqr, {});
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
    // Enter keeps the gain as it is, not as the page rounds it.
    const auto gain =
        AskNumber(pc, "Guadagno k" + std::to_string(i + 1), gains(i), Bounds{-kLargestGain, kLargestGain});
    if (!gain) return;
    gains(i) = *gain;
    ShowTypedGains(pc, gains);
  }
  state.gains = gains;
  state.lawName = "dai guadagni scritti";
  ShowLaw(pc, DesignPage::Typed, gains, core::lab::ClosedLoopPoles(core::lab::Linearise(state.parameters), gains), {});
  OfferNext(pc, state, services, DesignPage::Typed, {});
}

}  // namespace lab
