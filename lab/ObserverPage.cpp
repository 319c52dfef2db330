// The observer's page: the sensors, the noise, the seed and the design of the estimate the law
// sees; its gains and eigenvalues, and the whole loop's by the separation principle.
#include "lab/ObserverPage.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Sampled.h"
#include "lab/Input.h"
#include "lab/Page.h"
#include "lab/Trial.h"
#include "texts/Texts.h"

namespace lab {
namespace {

constexpr int kIntroRow = 3;     // four rows of explanation
constexpr int kSettingsRow = 8;  // the settings, a row each
constexpr int kValueColumn = 19;
constexpr double kLargestSeed = 9007199254740991;  // 2^53 - 1: every whole number up to it is typed exactly

// The values a page shows are drawn out of line: in the browser only the code that waits for
// keys is made able to wait, and these never wait.
[[gnu::noinline]] void SayRows(pc::Pc& pc, int row, texts::Msg lines, int colour = kTextColour) {
  for (std::string_view line : game::LinesOf(texts::Text(lines))) {
    ClearRows(pc, row, row);
    Say(pc, row++, 1, line, colour);
  }
}

std::string Deviation(double value, const char* unit) { return Fitted(value, 10, 6) + " " + unit; }

std::string SeedText(std::uint64_t seed) { return std::to_string(seed); }

[[gnu::noinline]] void ShowSettings(pc::Pc& pc, const ObserverSettings& s) {
  ClearRows(pc, kSettingsRow, kSettingsRow + 7);
  using texts::Msg;
  const std::string rows[][2] = {
      {texts::String(Msg::LabObserverSees), texts::String(s.on ? Msg::LabObserverEstimate : Msg::LabObserverState)},
      {texts::String(Msg::LabObserverNoiseX1), Deviation(s.noise.positionMetres * 1000, "mm")},
      {texts::String(Msg::LabObserverNoiseRod1), Fitted(s.noise.angle1Degrees, 10, 6) + "\xc2\xb0"},
      {texts::String(Msg::LabObserverNoiseRod2), Fitted(s.noise.angle2Degrees, 10, 6) + "\xc2\xb0"},
      {texts::String(Msg::LabObserverRandomForce), texts::Format(Msg::LabKgp, {Fitted(s.noise.disturbanceKgp, 10, 6)})},
      {texts::String(Msg::LabObserverSeed), SeedText(s.noise.seed)},
      {texts::String(Msg::LabObserverKind), texts::String(ObserverKindName(s.kalman, s.polesInZ))},
      {s.kalman ? texts::String(Msg::LabObserverWeight) : "", s.kalman ? Fitted(s.accelerationWeight, 10, 6) : ""},
  };
  int row = kSettingsRow;
  for (const auto& [name, value] : rows) {
    Say(pc, row, 2, name);
    Say(pc, row++, kValueColumn, value, kValueColour);
  }
}

// The poles of the estimate's error: z, and s = ln(z) / T where z is not 0 nor on the negative axis.
std::string InS(std::complex<double> z) {
  if (std::abs(z) < 1e-12) return "-inf";
  if (z.imag() == 0 && z.real() < 0) return "";
  return ComplexFitted(std::log(z) / core::lab::kCheckSeconds, 15, 4);
}

// The gains M, a row for each estimated state, a column for each sensor.
[[gnu::noinline]] void ShowGainsAndPoles(pc::Pc& pc, const core::lab::ObserverDesign& d) {
  ClearRows(pc, kIntroRow, kQuestionRow - 1);
  int row = kIntroRow;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabObserverGains))) {
    Say(pc, row++, 1, line, kTextColour);
  }
  Say(pc, kIntroRow + 2, 2, texts::Text(texts::Msg::LabObserverGainsFrom));
  for (int i = 0; i < 6; ++i) {
    std::string text = "x" + std::to_string(i + 1) + "^";
    for (int j = 0; j < 3; ++j) {
      const std::string value = SignedFitted(d.gains(i, j), 9, 3);
      text += std::string(10 - value.size(), ' ') + value;
    }
    Say(pc, kIntroRow + 3 + i, 2, text, kValueColour);
  }
  Say(pc, kIntroRow + 10, 1, texts::Text(texts::Msg::LabObserverErrorPoles), kTextColour);
  Say(pc, kIntroRow + 11, 2, texts::Text(texts::Msg::LabObserverInZ), kTextColour);
  Say(pc, kIntroRow + 11, 21, texts::Text(texts::Msg::LabObserverInS), kTextColour);
  // One pole a row, z beside s.
  for (int i = 0; i < 6; ++i) {
    const std::complex<double> z = d.poles[static_cast<std::size_t>(i)];
    Say(pc, kIntroRow + 12 + i, 2, ComplexFitted(z, 17, 4), kValueColour);
    Say(pc, kIntroRow + 12 + i, 21, InS(z), kValueColour);
  }
}

// The eigenvalues of a loop in a column from row on, their largest modulus below.
void ShowColumn(pc::Pc& pc, int row, int column, const std::vector<std::complex<double>>& eigenvalues, int width) {
  for (std::size_t i = 0; i < eigenvalues.size(); ++i) {
    Say(pc, row + static_cast<int>(i), column, ComplexFitted(eigenvalues[i], width, 4), kValueColour);
  }
}

// The whole loop: the law's six eigenvalues, the observer's six, and the twelve of the loop they
// make together, which are the same.
[[gnu::noinline]] void ShowWholeLoop(pc::Pc& pc, const core::lab::ObservedLoopReport& report) {
  StartPage(pc, texts::Text(texts::Msg::LabWholeLoopTitle));
  SayRows(pc, kIntroRow, texts::Msg::LabWholeLoopIntro);
  Say(pc, 8, 2, texts::Text(texts::Msg::LabWholeLoopLaw), kTextColour);
  Say(pc, 8, 21, texts::Text(texts::Msg::LabWholeLoopObserver), kTextColour);
  ShowColumn(pc, 9, 2, report.law.eigenvalues, 17);
  ShowColumn(pc, 9, 21, report.observer.eigenvalues, 17);
  Say(pc, 16, 1, texts::Text(texts::Msg::LabWholeLoop), kTextColour);
  // Its twelve (thirteen with the delay) are the six of each part above: their count and the
  // largest modulus of each.
  const std::string radius = Fitted(report.whole.spectralRadius, 7, 4);
  Say(pc, 17, 2,
      texts::Format(texts::Msg::LabWholeLoopEigenvalues, {std::to_string(report.whole.eigenvalues.size()), radius}),
      kValueColour);
  // How far the whole loop's eigenvalues are from the two parts' together.
  std::vector<std::complex<double>> parts = report.law.eigenvalues;
  parts.insert(parts.end(), report.observer.eigenvalues.begin(), report.observer.eigenvalues.end());
  double miss = 0;
  for (const std::complex<double>& e : report.whole.eigenvalues) {
    double nearest = INFINITY;
    for (const std::complex<double>& p : parts) nearest = std::min(nearest, std::abs(e - p));
    miss = std::max(miss, nearest);
  }
  Say(pc, 18, 2, texts::Format(texts::Msg::LabWholeLoopMiss, {Fitted(miss, 8, 2)}), kValueColour);
  Say(pc, 19, 2, texts::Text(report.whole.Stable() ? texts::Msg::LabWholeLoopStable : texts::Msg::LabWholeLoopUnstable),
      kValueColour);
}

// The six poles of Luenberger's observer, typed one by one as for the law.
std::optional<core::lab::Poles> AskPoles(pc::Pc& pc, core::lab::Poles poles, bool inZ) {
  const auto show = [&] {
    ClearRows(pc, kSettingsRow, kSettingsRow + 7);
    for (int i = 0; i < 6; ++i) {
      Say(pc, kSettingsRow + i, 2, Numbered("p", i + 1, ComplexFitted(poles[static_cast<std::size_t>(i)], 17, 5)),
          kValueColour);
    }
  };
  show();
  for (int i = 0; i < 6; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::string question = texts::Format(texts::Msg::LabPoleNumber, {std::to_string(i + 1)});
    const auto pole = inZ ? AskPoleInZ(pc, question, poles[at]) : AskPole(pc, question, poles[at]);
    if (!pole) return std::nullopt;
    if (pole->imag() != 0 && i == 5) {
      SayMessage(pc, texts::Text(texts::Msg::LabPairAtTheEnd));
      --i;
      continue;
    }
    poles[at] = *pole;
    if (pole->imag() != 0) {
      poles[at + 1] = std::conj(*pole);
      ++i;  // its conjugate fills the next place
    }
    show();
  }
  return poles;
}

// The sensors' noise, the random force and the seed; nothing when the player goes back.
bool AskNoise(pc::Pc& pc, ObserverSettings& s) {
  core::lab::NoiseSettings& n = s.noise;
  if (s.on) {
    const auto position =
        AskNumber(pc, texts::Text(texts::Msg::LabObserverAskNoiseX1), n.positionMetres * 1000, Bounds{0, 1000});
    if (!position) return false;
    n.positionMetres = *position / 1000;
    ShowSettings(pc, s);
    const auto angle1 = AskNumber(pc, texts::Text(texts::Msg::LabObserverAskNoiseRod1), n.angle1Degrees, Bounds{0, 90});
    if (!angle1) return false;
    n.angle1Degrees = *angle1;
    ShowSettings(pc, s);
    const auto angle2 = AskNumber(pc, texts::Text(texts::Msg::LabObserverAskNoiseRod2), n.angle2Degrees, Bounds{0, 90});
    if (!angle2) return false;
    n.angle2Degrees = *angle2;
    ShowSettings(pc, s);
  }
  const auto force = AskNumber(pc, texts::Text(texts::Msg::LabObserverAskForce), n.disturbanceKgp, Bounds{0, 1000});
  if (!force) return false;
  n.disturbanceKgp = *force;
  ShowSettings(pc, s);
  for (;;) {
    const auto seed =
        AskNumber(pc, texts::Text(texts::Msg::LabObserverSeed), static_cast<double>(n.seed), Bounds{0, kLargestSeed});
    if (!seed) return false;
    if (*seed != std::floor(*seed)) {
      SayMessage(pc, texts::Text(texts::Msg::LabObserverWholeSeed));
      continue;
    }
    n.seed = static_cast<std::uint64_t>(*seed);
    break;
  }
  ShowSettings(pc, s);
  return true;
}

// The observer's kind and its poles or its weight, designed until a design is made; nothing
// when the player goes back.
std::optional<core::lab::ObserverDesign> AskDesign(pc::Pc& pc, const LabState& state, ObserverSettings& s) {
  for (;;) {
    ShowSettings(pc, s);
    const int proposed = s.kalman ? 3 : s.polesInZ ? 2 : 1;
    const auto kind = AskChoice(pc, texts::Text(texts::Msg::LabObserverAskKind), 1, 3, proposed);
    if (!kind) return std::nullopt;
    s.kalman = *kind == 3;
    s.polesInZ = *kind == 2;
    ShowSettings(pc, s);
    if (s.kalman) {
      const auto weight =
          AskNumber(pc, texts::Text(texts::Msg::LabObserverAskWeight), s.accelerationWeight, Bounds{0, 1000});
      if (!weight) return std::nullopt;
      s.accelerationWeight = *weight;
    } else {
      ClearRows(pc, kIntroRow, kIntroRow + 3);
      SayRows(pc, kIntroRow, s.polesInZ ? texts::Msg::LabObserverPolesZ : texts::Msg::LabObserverPolesS);
      const auto poles = AskPoles(pc, s.polesInZ ? s.zPoles : s.sPoles, s.polesInZ);
      if (!poles) return std::nullopt;
      (s.polesInZ ? s.zPoles : s.sPoles) = *poles;
    }
    const core::lab::ObserverDesign d = DesignObserver(state.parameters, s);
    if (d.Ok()) return d;
    SayMessage(pc, texts::Format(s.kalman ? texts::Msg::LabObserverRefusedKalman : texts::Msg::LabObserverRefusedPoles,
                                 {RefusalWords(d.refusal)}));
  }
}

}  // namespace

core::lab::ObserverDesign DesignObserver(const core::lab::ModelParameters& parameters, const ObserverSettings& s) {
  if (s.kalman) return core::lab::DesignKalmanFilter(parameters, s.noise, s.accelerationWeight);
  return s.polesInZ ? core::lab::PlaceObserverPoles(parameters, s.zPoles)
                    : core::lab::PlaceObserverPolesInS(parameters, s.sPoles);
}

texts::Msg ObserverKindName(bool kalman, bool polesInZ) {
  if (kalman) return texts::Msg::LabObserverKalman;
  return polesInZ ? texts::Msg::LabObserverPolesInZ : texts::Msg::LabObserverPolesInS;
}

std::string ObserverText(const ObserverSettings& s) {
  if (!s.on) return texts::String(texts::Msg::LabObserverState);
  return texts::Format(texts::Msg::LabObserverEstimateBy, {texts::Text(ObserverKindName(s.kalman, s.polesInZ))});
}

void ShowObserverPage(pc::Pc& pc, LabState& state, const LabServices& services) {
  StartPage(pc, texts::Text(texts::Msg::LabObserverTitle));
  SayRows(pc, kIntroRow, texts::Msg::LabObserverIntro);
  ObserverSettings s = state.observer;
  ShowSettings(pc, s);
  const auto sees = AskChoice(pc, texts::Text(texts::Msg::LabObserverAskSees), 1, 2, s.on ? 2 : 1);
  if (!sees) return;
  s.on = *sees == 2;
  ShowSettings(pc, s);
  if (!AskNoise(pc, s)) return;
  if (!s.on) {
    state.observer = s;
    SayMessage(pc, texts::Text(texts::Msg::LabObserverStateOnly));
    WaitOnPage(pc, texts::Text(texts::Msg::LabKeyMenu));
    return;
  }
  const auto design = AskDesign(pc, state, s);
  if (!design) return;
  s.gains = design->gains;
  state.observer = s;
  StartPage(pc, texts::Text(texts::Msg::LabObserverTitle));
  ShowGainsAndPoles(pc, *design);
  WaitOnPage(pc, texts::Text(texts::Msg::LabObserverKeyWholeLoop));
  ShowWholeLoop(pc,
                core::lab::ReportObservedLoop(state.parameters, state.gains, design->gains, state.trial.delayOneCheck));
  const auto next = AskChoice(pc, texts::Text(texts::Msg::LabObserverAskNext), 0, 1, 1);
  if (next && *next == 1) TryLaw(pc, state, services);
}

}  // namespace lab
