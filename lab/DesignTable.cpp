// The design pages' table of the two loops: the pairing of each eigenvalue with its row, the
// loops' verdict and their drawing.
#include "lab/DesignTable.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/Sampled.h"
#include "game/Pages.h"
#include "lab/Laboratory.h"
#include "lab/Page.h"
#include "texts/Texts.h"

namespace lab {
namespace {

// The eigenvalue columns write three significant digits a part: "-8.45+4.12i", "0.787".
constexpr int kLoopDigits = 3;

// The values of the found put in the order PairedOrder gives.
std::vector<Complex> InOrder(std::span<const Complex> found, const std::vector<std::size_t>& order) {
  std::vector<Complex> out;
  out.reserve(order.size());
  for (const std::size_t i : order) out.push_back(found[i]);
  return out;
}

std::vector<Complex> Mapped(std::span<const Complex> s) {
  std::vector<Complex> z;
  z.reserve(s.size());
  for (const Complex& p : s) z.push_back(std::exp(p * core::lab::kCheckSeconds));
  return z;
}

std::string Largest(const char* what, double value) {
  // "Re ≤ -4.8", "|z| ≤ 0.787": every real part, every modulus, at most this.
  std::string text = std::string(what) + " \xE2\x89\xA4 ";
  return text + Fitted(value, kLoopWidth - static_cast<int>(std::string(what).size()) - 3, kLoopDigits);
}

}  // namespace

std::vector<std::size_t> PairedOrder(std::span<const Complex> asked, std::span<const Complex> found) {
  const std::size_t n = asked.size(), m = found.size();
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (n == 0 || m < n) return order;
  // Every arrangement of the found whose first n stand beside the asked; those left over keep
  // their order, so that each choice of the first n is looked at once.
  // A real value is left over rather than one of a complex pair, which then stays together.
  const auto real = [](const Complex& v) { return std::fabs(v.imag()) <= 1e-9 * std::max(1.0, std::abs(v)); };
  const bool anyReal = std::any_of(found.begin(), found.end(), real);
  std::vector<std::size_t> best = order;
  double bestWorst = INFINITY, bestSum = INFINITY;
  std::vector<std::size_t> trial = order;
  do {
    if (!std::is_sorted(trial.begin() + static_cast<std::ptrdiff_t>(n), trial.end())) continue;
    if (anyReal && !std::all_of(trial.begin() + static_cast<std::ptrdiff_t>(n), trial.end(),
                                [&](std::size_t j) { return real(found[j]); })) {
      continue;
    }
    double worst = 0, sum = 0;
    for (std::size_t i = 0; i < n && worst <= bestWorst; ++i) {
      const double distance = std::abs(asked[i] - found[trial[i]]);
      worst = std::max(worst, distance);
      sum += distance;
    }
    if (worst < bestWorst || (worst == bestWorst && sum < bestSum)) {
      bestWorst = worst;
      bestSum = sum;
      best = trial;
    }
  } while (std::next_permutation(trial.begin(), trial.end()));
  return best;
}

LoopColumns ColumnsOf(const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains, bool delayed,
                      const AskedPoles& asked) {
  const core::lab::LoopReport report = core::lab::ReportLoop(parameters, gains);
  const core::lab::LoopSpectrum& spectrum = delayed ? report.delayed : report.sampled;
  LoopColumns c;
  c.delayed = delayed;
  c.spectralRadius = spectrum.spectralRadius;
  const std::vector<Complex> continuous(report.continuous.begin(), report.continuous.end());
  c.largestReal = -INFINITY;
  for (const Complex& p : continuous) c.largestReal = std::max(c.largestReal, p.real());
  c.continuous = continuous;
  if (asked.s || asked.z) {
    // Beside the poles in s; or, by their images e^(sT), beside the poles in z.
    const core::lab::Poles& rows = asked.s ? *asked.s : *asked.z;
    const std::vector<Complex> compared = asked.s ? continuous : Mapped(continuous);
    c.continuous = InOrder(continuous, PairedOrder(rows, compared));
  }
  const std::vector<Complex> beside =
      asked.z ? std::vector<Complex>(asked.z->begin(), asked.z->end()) : Mapped(c.continuous);
  c.sampled = InOrder(spectrum.eigenvalues, PairedOrder(beside, spectrum.eigenvalues));
  return c;
}

std::string VerdictText(const LoopColumns& c) {
  const std::string_view sampled = texts::Text(c.delayed ? texts::Msg::LabLoopDelayed : texts::Msg::LabLoopSampled);
  if (c.ContinuousStable() && c.SampledStable()) return texts::Format(texts::Msg::LabVerdictBoth, {sampled});
  if (c.ContinuousStable()) return texts::Format(texts::Msg::LabVerdictContinuousOnly, {sampled});
  if (c.SampledStable()) return texts::Format(texts::Msg::LabVerdictSampledOnly, {sampled});
  return texts::Format(texts::Msg::LabVerdictNeither, {sampled});
}

[[gnu::noinline]] void ShowTableHeaders(pc::Pc& pc, std::string_view firstHeader, bool delayed) {
  ClearRows(pc, kTableHeaderRow, kTableHeaderRow);
  Say(pc, kTableHeaderRow, kAskedColumn, firstHeader, kTitleColour);
  Say(pc, kTableHeaderRow, kContinuousColumn, texts::Text(texts::Msg::LabLoopContinuous), kTitleColour);
  Say(pc, kTableHeaderRow, kSampledColumn,
      texts::Text(delayed ? texts::Msg::LabLoopDelayed : texts::Msg::LabLoopSampled), kTitleColour);
}

// Out of line, as every drawing of the pages (see DesignPages.cpp).
[[gnu::noinline]] void ShowLoops(pc::Pc& pc, const LoopColumns& c, const core::lab::Vector6& gains, bool gainsBelow) {
  for (int row = kTableFirstRow; row <= kTableSeventhRow; ++row) {
    const auto i = static_cast<std::size_t>(row - kTableFirstRow);
    // The seventh row's first column may run on into the second: only the third is drawn there.
    const int from = i < c.continuous.size() ? kContinuousColumn : kSampledColumn;
    Say(pc, row, from, std::string(kColumns - from + 1, ' '));
    if (i < c.continuous.size()) {
      Say(pc, row, kContinuousColumn, ComplexFitted(c.continuous[i], kLoopWidth, kLoopDigits), kValueColour);
    }
    if (i < c.sampled.size()) {
      Say(pc, row, kSampledColumn, ComplexFitted(c.sampled[i], kLoopWidth, kLoopDigits), kValueColour);
    }
  }
  ClearRows(pc, kTableFooterRow, kVerdictRow);
  Say(pc, kTableFooterRow, kContinuousColumn, Largest("Re", c.largestReal),
      c.ContinuousStable() ? kValueColour : kMessageColour);
  Say(pc, kTableFooterRow, kSampledColumn, Largest("|z|", c.spectralRadius),
      c.SampledStable() ? kValueColour : kMessageColour);
  if (gainsBelow) ShowGains(pc, kTableGainsRow, gains);
  const bool alarming = c.Warning() || (!c.ContinuousStable() && !c.SampledStable());
  Say(pc, kVerdictRow, 2, VerdictText(c), alarming ? kMessageColour : kValueColour);
}

[[gnu::noinline]] void ExplainSampling(pc::Pc& pc) {
  ClearRows(pc, 3, 5);
  int row = 3;
  for (std::string_view line : game::LinesOf(texts::Text(texts::Msg::LabWhyLoopsDiffer))) Say(pc, row++, 1, line);
}

}  // namespace lab
