// The design pages: the law by pole placement, the optimal law (LQR) and the gains typed.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/PolePlacement.h"
#include "lab/DesignTable.h"
#include "lab/Input.h"
#include "lab/Laboratory.h"
#include "lab/Page.h"
#include "lab/PolePlane.h"
#include "lab/Trial.h"

namespace lab {
namespace {

// The page's table (see DesignTable.h): the first column holds a pole, a weight or a gain (twelve
// characters after "p1 ": "-0.25+0.125i"), the next two the eigenvalues of the two loops.
constexpr int kIntroRow = 3;  // what to type, three rows; once the law is made, why the loops differ

// The units of the gains k1..k6: newtons per unit of x1..x6.
constexpr const char* kGainUnits[] = {"N/m", "N s/m", "N/rad", "N s/rad", "N/rad", "N s/rad"};

// Which page a design was made on, for what the offer after it draws again.
enum class DesignPage { Poles, Lqr, Typed };

// The values a page shows are drawn out of line: in the browser only the code that waits for
// keys is made able to wait, and these never wait.
[[gnu::noinline]] void SayRows(pc::Pc& pc, int row, std::initializer_list<const char*> lines,
                               int colour = kTextColour) {
  for (const char* line : lines) {
    ClearRows(pc, row, row);
    Say(pc, row++, 1, line, colour);
  }
}

// The first column, rows kTableFirstRow on, left of the loops' columns.
void ClearFirstColumn(pc::Pc& pc, int row) {
  Say(pc, row, kAskedColumn, std::string(kContinuousColumn - kAskedColumn, ' '));
}

[[gnu::noinline]] void ShowPoleColumn(pc::Pc& pc, const core::lab::Poles& poles) {
  for (int i = 0; i < 6; ++i) {
    ClearFirstColumn(pc, kTableFirstRow + i);
    Say(pc, kTableFirstRow + i, kAskedColumn,
        Numbered("p", i + 1, ComplexFitted(poles[static_cast<std::size_t>(i)], kAskedWidth, 5)), kValueColour);
  }
}

[[gnu::noinline]] void ShowWeights(pc::Pc& pc, const core::lab::LqrWeights& weights) {
  for (int i = 0; i < 6; ++i) {
    ClearFirstColumn(pc, kTableFirstRow + i);
    Say(pc, kTableFirstRow + i, kAskedColumn,
        Numbered("q", i + 1, Fitted(weights.state[static_cast<std::size_t>(i)], kAskedWidth, 6)), kValueColour);
  }
  ClearFirstColumn(pc, kTableSeventhRow);
  Say(pc, kTableSeventhRow, kAskedColumn, "r  " + Fitted(weights.force, kAskedWidth, 6), kValueColour);
}

[[gnu::noinline]] void ShowTypedGains(pc::Pc& pc, const core::lab::Vector6& gains) {
  for (int i = 0; i < 6; ++i) {
    ClearFirstColumn(pc, kTableFirstRow + i);
    Say(pc, kTableFirstRow + i, kAskedColumn, Numbered("k", i + 1, SignedFitted(gains(i), kAskedWidth)), kValueColour);
  }
}

// What a page shows of a law: the eigenvalues of its two loops beside what was asked, their
// largest real part and modulus, the gains and whether each loop is stable; and why the two
// loops differ, where the page said what to type.
void ShowLaw(pc::Pc& pc, const LabState& state, DesignPage page, const core::lab::Vector6& gains,
             const AskedPoles& asked) {
  const LoopColumns columns = ColumnsOf(state.parameters, gains, state.trial.delayOneCheck, asked);
  ShowLoops(pc, columns, gains, page != DesignPage::Typed);
  if (page == DesignPage::Typed) {
    ShowTypedGains(pc, gains);
    SayRows(pc, kTableGainsRow, {" k1 N/m, k2 N s/m, k3 e k5 N/rad,", " k4 e k6 N s/rad: la forza u in N."});
  }
  ExplainSampling(pc);
}

// The largest gain of a design, when it is more than a gain typed may be: the reason to refuse
// the design, for the message line; empty when every gain may be typed.
std::string GainTooLarge(const core::lab::Vector6& gains, const char* change) {
  int largest = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::fabs(gains(i)) > std::fabs(gains(largest))) largest = i;
  }
  if (std::fabs(gains(largest)) <= kLargestGain) return {};
  return Numbered("k", largest + 1, SignedFitted(gains(largest), 8)) + " oltre ±" + Fitted(kLargestGain, 8) +
         ", il limite dei guadagni: " + change;
}

// The offer after a design: back to the menu, the poles on their plane, the trial of the law,
// or the gains cut to whole numbers as the lesson gives them ("a conti fatti").
void OfferNext(pc::Pc& pc, LabState& state, const LabServices& services, DesignPage page, const AskedPoles& asked) {
  Say(pc, kOfferRow, 2, "0 il menu   1 poli sul piano complesso", kQuestionColour);
  Say(pc, kOfferRow + 1, 2, "2 prova la legge   3 guadagni interi", kQuestionColour);
  for (;;) {
    const auto choice = AskChoice(pc, "Scelta", 0, 3, 0);
    if (!choice || *choice == 0) return;
    if (*choice == 1) ShowPolePlane(pc, state.parameters, state.gains, PlaneOfLaw(state));
    if (*choice == 2) TryLaw(pc, state, services);
    if (*choice == 3) {
      // The lesson's gains are the design's cut to their whole part: -994.96 gives -994.
      for (int i = 0; i < 6; ++i) state.gains(i) = std::trunc(state.gains(i));
      constexpr std::string_view kWhole = " (interi)";
      if (!state.lawName.ends_with(kWhole)) state.lawName += kWhole;
      ShowLaw(pc, state, page, state.gains, asked);
      SayMessage(pc, "guadagni troncati all'unità, come nella lezione; accanto, i loro autovalori");
      continue;
    }
    return;
  }
}

// Why a placement was refused, for the message line.
std::string RefusalOf(const core::lab::PolePlacement& placement) {
  std::string why(core::lab::RefusalText(placement.refusal));
  if (placement.refusal == core::lab::DesignRefusal::IllConditioned) {
    why += " (condizione " + Fitted(placement.conditionNumber, 5, 2) + " > " + Fitted(core::lab::kMaxGainCondition, 5) +
           ")";
  }
  return why + ": cambia i poli e riprova";
}

// How the poles are asked, on the page before them: in s, in z, or in s and placed in z.
std::optional<PolesIn> AskPolesIn(pc::Pc& pc, PolesIn proposed) {
  SayRows(pc, kIntroRow,
          {" I sei poli del ciclo chiuso: in s gli", " autovalori di A+bk'; in z quelli del",
           " ciclo campionato, forza ferma 0.05 s."});
  SayRows(pc, kTableFirstRow, {" 1 in s, in 1/sec", " 2 in z, del ciclo campionato", " 3 in s, portati in z = e^(sT)"},
          kQuestionColour);
  const auto choice = AskChoice(pc, "Poli", 1, 3, static_cast<int>(proposed));
  if (!choice) return std::nullopt;
  ClearRows(pc, kTableFirstRow, kTableFirstRow + 2);
  return static_cast<PolesIn>(*choice);
}

[[gnu::noinline]] void SayWhatToType(pc::Pc& pc, PolesIn in) {
  switch (in) {
    case PolesIn::S:
      SayRows(pc, kIntroRow,
              {" Scegli i sei autovalori di A+bk', in", " 1/sec: numeri reali negativi, o coppie",
               " a+bi (il coniugato a-bi segue da sé)."});
      break;
    case PolesIn::Z:
      SayRows(pc, kIntroRow,
              {" Scegli i sei autovalori di Ad+bd k',", " nel cerchio |z| < 1: numeri reali, o",
               " coppie a+bi (il coniugato segue da sé)."});
      break;
    case PolesIn::SMappedToZ:
      SayRows(pc, kIntroRow,
              {" Scegli sei poli in s, in 1/sec: la", " legge dà al ciclo campionato i poli",
               " z = e^(sT), dove T = 0.05 sec."});
      break;
  }
}

const char* LawNameOf(PolesIn in) {
  switch (in) {
    case PolesIn::Z:
      return "dai poli in z";
    case PolesIn::SMappedToZ:
      return "dai poli z = e^(sT)";
    case PolesIn::S:
      break;
  }
  return "dai poli";
}

}  // namespace

core::lab::Poles LessonPoles() { return {{{-4.8, 0}, {-4.9, 0}, {-5, 0}, {-5.1, 0}, {-5.2, 0}, {-5.3, 0}}}; }

void DesignByPoles(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "PROGETTO PER ASSEGNAZIONE DEI POLI");
  const auto in = AskPolesIn(pc, state.polesIn);
  if (!in) return;
  state.polesIn = *in;
  SayWhatToType(pc, *in);
  ShowTableHeaders(pc, "poli", state.trial.delayOneCheck);
  const bool inZ = *in == PolesIn::Z;
  core::lab::Poles poles = inZ ? state.zPoles : state.poles;
  for (;;) {
    ShowPoleColumn(pc, poles);
    bool back = false;
    for (int i = 0; i < 6 && !back; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const std::string question = "Polo " + std::to_string(i + 1);
      const auto pole = inZ ? AskPoleInZ(pc, question, poles[at]) : AskPole(pc, question, poles[at]);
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
    (inZ ? state.zPoles : state.poles) = poles;
    AskedPoles asked;
    if (*in != PolesIn::Z) asked.s = poles;
    if (*in != PolesIn::S) asked.z = inZ ? poles : core::lab::MapPolesToZ(poles);
    const core::lab::PolePlacement placement = *in == PolesIn::S
                                                   ? core::lab::PlacePoles(state.parameters, poles)
                                                   : core::lab::PlaceDiscretePoles(state.parameters, *asked.z);
    if (!placement.Ok()) {
      SayMessage(pc, RefusalOf(placement));
      continue;
    }
    if (const std::string tooLarge = GainTooLarge(placement.gains, "scegli poli più lenti"); !tooLarge.empty()) {
      SayMessage(pc, tooLarge);
      continue;
    }
    state.gains = placement.gains;
    state.lawName = LawNameOf(*in);
    state.lawInZ = *in != PolesIn::S;
    ShowLaw(pc, state, DesignPage::Poles, placement.gains, asked);
    // How much the poles hang on the gains' last digits.
    Say(pc, kTableSeventhRow, kAskedColumn, "numero di condizione " + Fitted(placement.conditionNumber, 5, 2));
    OfferNext(pc, state, services, DesignPage::Poles, asked);
    return;
  }
}

void DesignLqr(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "LEGGE OTTIMA (LQR)");
  SayRows(pc, kIntroRow,
          {" La legge rende minimo un costo x'Qx +", " r u²: continua, nel suo integrale; cam-",
           " pionata, nella somma sui controlli."});
  const auto in = AskChoice(pc, "Legge: 1 continua, 2 campionata", 1, 2, state.lqrInZ ? 2 : 1);
  if (!in) return;
  state.lqrInZ = *in == 2;
  if (state.lqrInZ) {
    SayRows(pc, kIntroRow,
            {" La legge rende minima la somma, a ogni", " controllo, di x'Qx + r u²: Q diagonale,",
             " pesi q1..q6 dello stato, r della forza."});
  } else {
    SayRows(pc, kIntroRow,
            {" La legge rende minimo l'integrale di", " x'Qx + r u²: Q diagonale, pesi q1..q6",
             " dello stato, r della forza (in N)."});
  }
  ShowTableHeaders(pc, "pesi", state.trial.delayOneCheck);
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
    core::lab::DesignRefusal refusal = core::lab::DesignRefusal::None;
    core::lab::Vector6 gains = core::lab::Vector6::Zero();
    if (state.lqrInZ) {
      const core::lab::DiscreteLqrDesign design = core::lab::DesignDiscreteLqr(state.parameters, weights);
      refusal = design.refusal;
      gains = design.gains;
    } else {
      const core::lab::LqrDesign design = core::lab::DesignLqr(state.parameters, weights);
      refusal = design.refusal;
      gains = design.gains;
    }
    if (refusal != core::lab::DesignRefusal::None) {
      SayMessage(pc, std::string(core::lab::RefusalText(refusal)) + ": cambia i pesi e riprova");
      continue;
    }
    if (const std::string tooLarge = GainTooLarge(gains, "scegli un peso r più grande"); !tooLarge.empty()) {
      SayMessage(pc, tooLarge);
      continue;
    }
    state.gains = gains;
    state.lawName = state.lqrInZ ? "ottima in z (LQR)" : "ottima (LQR)";
    state.lawInZ = state.lqrInZ;
    ShowLaw(pc, state, DesignPage::Lqr, gains, {});
    OfferNext(pc, state, services, DesignPage::Lqr, {});
    return;
  }
}

void TypeGains(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, "GUADAGNI SCRITTI A MANO");
  SayRows(pc, kIntroRow, {" Scrivi i sei guadagni della legge", " u = k1x1 + k2x2 + ... + k6x6 (u in N)."});
  ShowTableHeaders(pc, "guadagni", state.trial.delayOneCheck);
  core::lab::Vector6 gains = state.gains;
  ShowTypedGains(pc, gains);
  for (int i = 0; i < 6; ++i) {
    // Enter keeps the gain as it is, not as the page rounds it.
    const auto gain = AskNumber(pc, "Guadagno k" + std::to_string(i + 1) + ", " + kGainUnits[i], gains(i),
                                Bounds{-kLargestGain, kLargestGain});
    if (!gain) return;
    gains(i) = *gain;
    ShowTypedGains(pc, gains);
  }
  state.gains = gains;
  state.lawName = "dai guadagni scritti";
  state.lawInZ = false;
  ShowLaw(pc, state, DesignPage::Typed, gains, {});
  OfferNext(pc, state, services, DesignPage::Typed, {});
}

}  // namespace lab
