// The design pages: the law by pole placement, the optimal law (LQR) and the gains typed.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/PolePlacement.h"
#include "game/Pages.h"
#include "lab/DesignTable.h"
#include "lab/Input.h"
#include "lab/Laboratory.h"
#include "lab/Page.h"
#include "lab/PolePlane.h"
#include "lab/Trial.h"
#include "texts/Texts.h"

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
[[gnu::noinline]] void SayRows(pc::Pc& pc, int row, texts::Msg lines, int colour = kTextColour) {
  for (std::string_view line : game::LinesOf(texts::Text(lines))) {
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
    SayRows(pc, kTableGainsRow, texts::Msg::LabGainUnits);
  }
  ExplainSampling(pc);
}

// The largest gain of a design, when it is more than a gain typed may be: the reason to refuse
// the design, for the message line; empty when every gain may be typed.
std::string GainTooLarge(const core::lab::Vector6& gains, texts::Msg change) {
  int largest = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::fabs(gains(i)) > std::fabs(gains(largest))) largest = i;
  }
  if (std::fabs(gains(largest)) <= kLargestGain) return {};
  return texts::Format(texts::Msg::LabGainTooLarge, {Numbered("k", largest + 1, SignedFitted(gains(largest), 8)),
                                                     Fitted(kLargestGain, 8), texts::Text(change)});
}

// The offer after a design: back to the menu, the poles on their plane, the trial of the law,
// or the gains cut to whole numbers as the lesson gives them ("a conti fatti").
void OfferNext(pc::Pc& pc, LabState& state, const LabServices& services, DesignPage page, const AskedPoles& asked) {
  int row = kOfferRow;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabOfferNext))) {
    Say(pc, row++, 2, line, kQuestionColour);
  }
  for (;;) {
    const auto choice = AskChoice(pc, texts::Text(texts::Msg::LabChoice), 0, 3, 0);
    if (!choice || *choice == 0) return;
    if (*choice == 1) ShowPolePlane(pc, state.parameters, state.gains, PlaneOfLaw(state));
    if (*choice == 2) TryLaw(pc, state, services);
    if (*choice == 3) {
      // The lesson's gains are the design's cut to their whole part: -994.96 gives -994.
      for (int i = 0; i < 6; ++i) state.gains(i) = std::trunc(state.gains(i));
      constexpr std::string_view kWhole = " (interi)";
      if (!state.lawName.ends_with(kWhole)) state.lawName += kWhole;
      ShowLaw(pc, state, page, state.gains, asked);
      SayMessage(pc, texts::Text(texts::Msg::LabGainsTruncated));
      continue;
    }
    return;
  }
}

// Why a placement was refused, for the message line.
std::string RefusalOf(const core::lab::PolePlacement& placement) {
  std::string why = RefusalWords(placement.refusal);
  if (placement.refusal == core::lab::DesignRefusal::IllConditioned) {
    why += texts::Format(texts::Msg::LabRefusalCondition,
                         {Fitted(placement.conditionNumber, 5, 2), Fitted(core::lab::kMaxGainCondition, 5)});
  }
  return texts::Format(texts::Msg::LabRefusedPoles, {why});
}

// How the poles are asked, on the page before them: in s, in z, or in s and placed in z.
std::optional<PolesIn> AskPolesIn(pc::Pc& pc, PolesIn proposed) {
  SayRows(pc, kIntroRow, texts::Msg::LabPolesIn);
  SayRows(pc, kTableFirstRow, texts::Msg::LabPolesInChoices, kQuestionColour);
  const auto choice = AskChoice(pc, texts::Text(texts::Msg::LabPolesQuestion), 1, 3, static_cast<int>(proposed));
  if (!choice) return std::nullopt;
  ClearRows(pc, kTableFirstRow, kTableFirstRow + 2);
  return static_cast<PolesIn>(*choice);
}

[[gnu::noinline]] void SayWhatToType(pc::Pc& pc, PolesIn in) {
  switch (in) {
    case PolesIn::S:
      SayRows(pc, kIntroRow, texts::Msg::LabTypePolesS);
      break;
    case PolesIn::Z:
      SayRows(pc, kIntroRow, texts::Msg::LabTypePolesZ);
      break;
    case PolesIn::SMappedToZ:
      SayRows(pc, kIntroRow, texts::Msg::LabTypePolesMapped);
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

std::string RefusalWords(core::lab::DesignRefusal refusal) {
  using core::lab::DesignRefusal;
  switch (refusal) {
    case DesignRefusal::None:
      break;
    case DesignRefusal::NonFinite:
      return texts::String(texts::Msg::LabRefusalNonFinite);
    case DesignRefusal::InvalidModel:
      return texts::String(texts::Msg::LabRefusalInvalidModel);
    case DesignRefusal::RightHalfPlane:
      return texts::String(texts::Msg::LabRefusalRightHalfPlane);
    case DesignRefusal::OutsideUnitCircle:
      return texts::String(texts::Msg::LabRefusalOutsideUnitCircle);
    case DesignRefusal::MissingConjugate:
      return texts::String(texts::Msg::LabRefusalMissingConjugate);
    case DesignRefusal::IllConditioned:
      return texts::String(texts::Msg::LabRefusalIllConditioned);
    case DesignRefusal::NotReachable:
      return texts::String(texts::Msg::LabRefusalNotReachable);
    case DesignRefusal::InvalidWeight:
      return texts::String(texts::Msg::LabRefusalInvalidWeight);
    case DesignRefusal::NotStabilisable:
      return texts::String(texts::Msg::LabRefusalNotStabilisable);
    case DesignRefusal::ImaginaryAxisEigenvalue:
      return texts::String(texts::Msg::LabRefusalImaginaryAxis);
    case DesignRefusal::UnitCircleEigenvalue:
      return texts::String(texts::Msg::LabRefusalUnitCircle);
    case DesignRefusal::NotObservable:
      return texts::String(texts::Msg::LabRefusalNotObservable);
    case DesignRefusal::NoMeasurementNoise:
      return texts::String(texts::Msg::LabRefusalNoMeasurementNoise);
    case DesignRefusal::NoProcessNoise:
      return texts::String(texts::Msg::LabRefusalNoProcessNoise);
  }
  return {};
}

core::lab::Poles LessonPoles() { return {{{-4.8, 0}, {-4.9, 0}, {-5, 0}, {-5.1, 0}, {-5.2, 0}, {-5.3, 0}}}; }

void DesignByPoles(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, texts::Text(texts::Msg::LabPolesTitle));
  const auto in = AskPolesIn(pc, state.polesIn);
  if (!in) return;
  state.polesIn = *in;
  SayWhatToType(pc, *in);
  ShowTableHeaders(pc, texts::Text(texts::Msg::LabHeaderPoles), state.trial.delayOneCheck);
  const bool inZ = *in == PolesIn::Z;
  core::lab::Poles poles = inZ ? state.zPoles : state.poles;
  for (;;) {
    ShowPoleColumn(pc, poles);
    bool back = false;
    for (int i = 0; i < 6 && !back; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const std::string question = texts::Format(texts::Msg::LabPoleNumber, {std::to_string(i + 1)});
      const auto pole = inZ ? AskPoleInZ(pc, question, poles[at]) : AskPole(pc, question, poles[at]);
      if (!pole) {
        back = true;
        break;
      }
      if (pole->imag() != 0 && i == 5) {
        SayMessage(pc, texts::Text(texts::Msg::LabPairAtTheEnd));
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
    if (const std::string tooLarge = GainTooLarge(placement.gains, texts::Msg::LabSlowerPoles); !tooLarge.empty()) {
      SayMessage(pc, tooLarge);
      continue;
    }
    state.gains = placement.gains;
    state.lawName = LawNameOf(*in);
    state.lawInZ = *in != PolesIn::S;
    ShowLaw(pc, state, DesignPage::Poles, placement.gains, asked);
    // How much the poles hang on the gains' last digits.
    Say(pc, kTableSeventhRow, kAskedColumn,
        texts::Format(texts::Msg::LabConditionNumber, {Fitted(placement.conditionNumber, 5, 2)}));
    OfferNext(pc, state, services, DesignPage::Poles, asked);
    return;
  }
}

void DesignLqr(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, texts::Text(texts::Msg::LabLqrTitle));
  SayRows(pc, kIntroRow, texts::Msg::LabLqrIntro);
  const auto in = AskChoice(pc, texts::Text(texts::Msg::LabLqrChoice), 1, 2, state.lqrInZ ? 2 : 1);
  if (!in) return;
  state.lqrInZ = *in == 2;
  SayRows(pc, kIntroRow, state.lqrInZ ? texts::Msg::LabLqrIntroZ : texts::Msg::LabLqrIntroS);
  ShowTableHeaders(pc, texts::Text(texts::Msg::LabHeaderWeights), state.trial.delayOneCheck);
  core::lab::LqrWeights weights = state.weights;
  for (;;) {
    ShowWeights(pc, weights);
    for (int i = 0; i < 6; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const auto weight = AskNumber(pc, texts::Format(texts::Msg::LabWeightNumber, {std::to_string(i + 1)}),
                                    weights.state[at], Bounds{0, 1e9});
      if (!weight) return;
      weights.state[at] = *weight;
      ShowWeights(pc, weights);
    }
    const auto force = AskNumber(pc, texts::Text(texts::Msg::LabForceWeight), weights.force, Bounds{0, 1e9, true});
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
      SayMessage(pc, texts::Format(texts::Msg::LabRefusedWeights, {RefusalWords(refusal)}));
      continue;
    }
    if (const std::string tooLarge = GainTooLarge(gains, texts::Msg::LabLargerWeight); !tooLarge.empty()) {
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
  StartPage(pc, texts::Text(texts::Msg::LabTypedTitle));
  SayRows(pc, kIntroRow, texts::Msg::LabTypedIntro);
  ShowTableHeaders(pc, texts::Text(texts::Msg::LabHeaderGains), state.trial.delayOneCheck);
  core::lab::Vector6 gains = state.gains;
  ShowTypedGains(pc, gains);
  for (int i = 0; i < 6; ++i) {
    // Enter keeps the gain as it is, not as the page rounds it.
    const auto gain = AskNumber(pc, texts::Format(texts::Msg::LabGainNumber, {std::to_string(i + 1), kGainUnits[i]}),
                                gains(i), Bounds{-kLargestGain, kLargestGain});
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
