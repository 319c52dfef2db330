// The plot of a record as an SVG picture for a slide or a printout: the cart's position, the two
// rods' angles and the force against time, in strips with their scales, and the run's end. What
// the plot shows is the same as the laboratory's plot page: the strips and their words, the time
// axis and its ticks, the forces drawn and their legend.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/Record.h"

namespace records {

// The force strip also shows, dashed, the force a law would have applied at each state: the
// run's own law, or in a game the lesson's. Drawn with line styles that stay apart when printed
// in grey.
std::string PlotSvg(const RunRecord& record);

// The four strips: the cart's position (m), rod 1's and rod 2's angles (degrees) and the force
// applied (kgp).
inline constexpr int kPlotStrips = 4;
// What a strip shows, in words with its unit: "Posizione del carrello, m".
std::string_view StripLabel(int strip);
// The time axis's words with its unit.
std::string_view TimeLabel();
// The value a strip shows at a check: x1 in m, x3 and x5 in degrees, the force in kgp.
double StripValue(int strip, const core::CheckEntry& check);
// The same of the observer's estimate at a check where the law saw one (strips 0 to 2).
double EstimateStripValue(int strip, const core::CheckEntry& check);
// Whether a law saw an observer's estimate at any check of the record.
bool HasEstimate(const RunRecord& record);
// The estimate's legend: "stima".
std::string_view EstimateLegend();

// The time axis: a tick at every multiple of step (1, 2 or 5 times a power of ten, so that there
// are at most maxTicks of them), from 0 to span, the first tick at or after the run's end.
struct TimeAxis {
  double step = 1;   // s
  double span = 1;   // s
  int decimals = 0;  // the decimals of the ticks' numbers
};
TimeAxis TimeAxisOf(double endT, int maxTicks);
// The number of a tick: "0", "0.5", "12".
std::string TimeTickText(const TimeAxis& axis, int tick);

// The law whose force is drawn dashed beside the force applied, when there is one: the run's
// own, or in a game the lesson's.
struct PlottedLaw {
  core::Vector6 gains{};
  std::string_view legend;  // "forza della legge", "legge della lezione"
};
std::optional<PlottedLaw> PlottedLawOf(const RunRecord& record);
// The law's force (kgp) at a check's state.
double LawKgp(const PlottedLaw& law, const core::CheckEntry& check);
// The legend of the force applied: "forza battuta" when a player typed it, "forza applicata".
std::string_view AppliedForceLegend(const RunRecord& record);

}  // namespace records
