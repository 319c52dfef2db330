// The plot page on the graphics screen.
#include "lab/PlotPage.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Run.h"
#include "game/Pages.h"
#include "lab/AxisNumbers.h"
#include "lab/Page.h"
#include "platform/Cp437.h"
#include "texts/Texts.h"

namespace lab {
namespace plot {
namespace {

// The smallest scale RoundScale returns. A strip whose values are all zero still gets a scale
// above zero, which YOf divides by.
constexpr double kLeastScale = 0.01;
constexpr int kTickPixels = 2;  // the time ticks, up from each strip's bottom

}  // namespace

// Row 1 holds the title, so the first label is on row 2. The pitch in pixels becomes text rows of
// eight pixels, and the labels keep step with the frames only while the pitch is a multiple of 8.
int LabelRow(int strip) { return 2 + strip * (kStripPitch / 8); }
int FrameTop(int strip) { return kFirstFrameY + strip * kStripPitch; }
int FrameBottom(int strip) { return FrameTop(strip) + kFrameHeight; }
int ZeroY(int strip) { return FrameTop(strip) + kFrameHeight / 2; }

records::TimeAxis TimeAxisOf(const records::RunRecord& record) {
  return records::TimeAxisOf(records::EndTime(record), kMaxTimeTicks);
}

// A record that ends at time 0 has no span, and one step stands in for it to avoid dividing by
// zero. Times outside the span are held at the ends; a quarter of the span falls a quarter of
// kWidth from kLeftX.
int XOf(double t, double span) {
  const double width = span > 0 ? span : core::kStepSeconds;
  return kLeftX + static_cast<int>(std::lround(std::clamp(t / width, 0.0, 1.0) * kWidth));
}

// The scale must be above zero. With a scale of 20, a value of 5 lies a quarter of kHalfHeight
// above the zero line, subtracted because y grows downwards; a value beyond the scale is held at
// its limit.
int YOf(int strip, double value, double scale) {
  const double offset = std::clamp(value / scale, -1.0, 1.0) * kHalfHeight;
  return ZeroY(strip) - static_cast<int>(std::lround(offset));
}

}  // namespace plot

namespace {

using namespace plot;

constexpr int kFrameLeftX = 42;
constexpr int kFrameRightX = 316;
constexpr int kLabelColumn = 6;
constexpr int kTimeLabelRow = 23;
constexpr int kLegendRow = 24;
constexpr int kLegendSample = 2;  // text cells of a legend's sample line
constexpr int kDashOn = 4;        // pixels drawn, then
constexpr int kDashOff = 2;       // pixels left out

// Checks whose force was applied over the step after them: all but the last.
std::size_t AppliedCount(const records::RunRecord& record) {
  // The empty case is apart because size() is unsigned: 0 - 1 would wrap to a huge count. Three
  // checks give two applied forces.
  return record.checks.empty() ? 0 : record.checks.size() - 1;
}

// Rounds up to 1, 2 or 5 times a power of ten. For 37 the decade is 10; 10 and 20 are too small,
// so the scale is 50.
double RoundScale(double largest) {
  // Written as a negation so that a NaN, which fails every comparison, gets the least scale too.
  if (!(largest > kLeastScale)) return kLeastScale;
  const double decade = std::pow(10.0, std::floor(std::log10(largest)));
  for (const double step : {1.0, 2.0, 5.0, 10.0}) {
    // The small tolerance keeps a value a rounding error above 20 on the scale of 20, where it
    // would otherwise jump to 50.
    if (step * decade >= largest * (1 - 1e-9)) return step * decade;
  }
  return 10 * decade;
}

// Thousands and millions are shortened to fit the margin: the frame starts at x = 42, which leaves
// five whole characters, as in "+500k" or "+0.01".
std::string ScaleText(double scale, char sign) {
  std::string number;
  if (scale >= 1e6) {
    number = Short(scale / 1e6, 3) + "M";
  } else if (scale >= 1e3) {
    number = Short(scale / 1e3, 3) + "k";
  } else {
    number = Short(scale, 3);
  }
  return sign + number;
}

void Text(pc::Pc& pc, int row, int column, std::string_view utf8) {
  // Converted before it is measured: in code page 437 a character is one byte, while an accented
  // letter in UTF-8 takes more and would spoil the count of columns.
  std::string text = pc::Utf8ToCp437(utf8);
  const int room = kColumns - column + 1;
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(std::max(0, room)));
  game::PrintAt(pc, row, column, text);
}

void Dot(pc::Pc& pc, int x, int y, int colour) { pc.Line(x, y, x, y, colour); }

// A path of steps: each value held from its check to the next, as the force is.
class StepPath {
 public:
  StepPath(pc::Pc& pc, int colour, bool dashed) : pc_(pc), colour_(colour), dashed_(dashed) {}
  // The first point only sets the start. Each later one draws the old value across to the new x,
  // then the jump: from (50, 100) to (60, 80) the path passes through (60, 100). The last value is
  // held no further than its own point, so the caller adds a closing one.
  void To(int x, int y) {
    if (!started_) {
      started_ = true;
    } else {
      Segment(x_, y_, x, y_);
      Segment(x, y_, x, y);
    }
    x_ = x;
    y_ = y;
  }

 private:
  void Segment(int x1, int y1, int x2, int y2) {
    if (!dashed_) {
      pc_.Line(x1, y1, x2, y2, colour_);
      return;
    }
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    // The end pixel is left out because the next segment begins on it; drawn twice, a corner would
    // use up two pixels of the dash pattern.
    for (int i = 0; i < steps; ++i) {
      const int x = x1 + (x2 > x1 ? i : (x2 < x1 ? -i : 0));
      const int y = y1 + (y2 > y1 ? i : (y2 < y1 ? -i : 0));
      // The phase runs on from segment to segment, so the dashes bend round corners instead of
      // starting again: of every six pixels, 0 to 3 are drawn and 4 and 5 skipped.
      if (phase_ % (kDashOn + kDashOff) < kDashOn) Dot(pc_, x, y, colour_);
      ++phase_;
    }
  }

  pc::Pc& pc_;
  int colour_;
  bool dashed_;
  bool started_ = false;
  int x_ = 0, y_ = 0;
  int phase_ = 0;
};

std::string Title(const records::RunRecord& record) {
  std::string outcome = record.end == core::RunEnd::Fallen      ? texts::String(texts::Msg::RecordsFallen)
                        : record.end == core::RunEnd::TimeLimit ? texts::String(texts::Msg::LabTimeLimit)
                                                                : records::DescribeOutcome(record.end, record.fall);
  const float t = records::EndTime(record);
  // Rounded to hundredths first, since Short alone keeps four significant digits: 0.12345 would be
  // shown as 0.1235 instead of 0.12.
  return texts::Format(texts::Msg::LabPlotTitle,
                       {records::RunTitle(record), outcome, Short(std::round(t * 100) / 100)});
}

// The time axis: a tick at every step on the bottom of each strip, and the numbers under the
// last strip centred on their ticks, every second one where they would touch.
void DrawTimeAxis(pc::Pc& pc, const records::TimeAxis& axis) {
  // Rounded rather than cut, as a quotient such as 9.9999999 must still count as 10 ticks.
  const int ticks = static_cast<int>(std::lround(axis.span / axis.step));
  for (int strip = 0; strip < kStrips; ++strip) {
    for (int k = 0; k <= ticks; ++k) {
      const int x = XOf(k * axis.step, axis.span);
      pc.Line(x, FrameBottom(strip) - kTickPixels, x, FrameBottom(strip), kFrameColour);
    }
  }
  struct Label {
    int left;
    std::string text;
  };
  std::vector<Label> labels;
  for (int k = 0; k <= ticks; ++k) {
    std::string text = records::TimeTickText(axis, k);
    // The braces evaluate from left to right, so the size is read before the text is moved away.
    labels.push_back({LeftForMiddle(XOf(k * axis.step, axis.span), text.size()), std::move(text)});
  }
  int every = 1;
  // The interval doubles, 1, 2, 4 and so on, until neighbouring numbers have at least two pixels
  // between them: one of three characters at x = 40 needs the next at 66 or more. If none will do,
  // every passes the last index and only the first number is drawn.
  for (bool touch = true; touch && every < ticks + 1; every *= 2) {
    touch = false;
    for (std::size_t i = static_cast<std::size_t>(every); i < labels.size(); i += static_cast<std::size_t>(every)) {
      const Label& before = labels[i - static_cast<std::size_t>(every)];
      if (labels[i].left < before.left + 8 * static_cast<int>(before.text.size()) + 2) touch = true;
    }
    if (!touch) break;
  }
  const int top = (kTimeRow - 1) * 8;
  for (std::size_t i = 0; i < labels.size(); i += static_cast<std::size_t>(every)) {
    const Label& label = labels[i];
    // The last number may stand out a little to the right of its tick, never off the screen.
    const int left = std::min(label.left, 320 - 8 * static_cast<int>(label.text.size()));
    DrawTextAtPixel(pc, left, top, label.text, kFrameColour);
  }
  const std::string caption = pc::Utf8ToCp437(records::TimeLabel());
  Text(pc, kTimeLabelRow, (kLeftX + kWidth / 2) / 8 + 1 - static_cast<int>(caption.size()) / 2, records::TimeLabel());
}

// The legend: a sample of each line and its words.
void DrawLegend(pc::Pc& pc, const records::RunRecord& record, const std::optional<records::PlottedLaw>& law,
                bool estimate) {
  const int y = (kLegendRow - 1) * 8 + 4;
  pc.Line(1, y, kLegendSample * 8 - 2, y, kCurveColour);
  const std::string_view applied = records::AppliedForceLegend(record);
  Text(pc, kLegendRow, kLegendSample + 2, applied);
  if (estimate) {
    // Two columns are left blank after the first legend: ten characters fill columns 4 to 13, and
    // the second sample starts at 16.
    const int column = kLegendSample + 2 + static_cast<int>(applied.size()) + 2;
    pc.Line((column - 1) * 8 + 1, y, (column - 1 + kLegendSample) * 8 - 2, y, kEstimateColour);
    Text(pc, kLegendRow, column + kLegendSample + 1, records::EstimateLegend());
  }
  // The law's sample takes the same columns as the estimate's, so the caller must not ask for
  // both; ShowPlot passes no law when there is an estimate.
  if (!law) return;
  const int column = kLegendSample + 2 + static_cast<int>(applied.size()) + 2;
  StepPath sample(pc, kLawColour, true);
  sample.To((column - 1) * 8 + 1, y);
  sample.To((column - 1 + kLegendSample) * 8 - 2, y);
  Text(pc, kLegendRow, column + kLegendSample + 1, law->legend);
}

}  // namespace

namespace plot {

double StripScale(const records::RunRecord& record, int strip) {
  double largest = 0;
  // Strip 3 is the force. Its last check is left out because that force was not applied and is not
  // drawn.
  const std::size_t count = strip == 3 ? AppliedCount(record) : record.checks.size();
  const std::optional<records::PlottedLaw> law = strip == 3 ? records::PlottedLawOf(record) : std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    largest = std::max(largest, std::fabs(records::StripValue(strip, record.checks[i])));
    // The law's force counts as well, so its dashes fit the strip even where they exceed the force
    // applied. Estimates do not count: one beyond the scale is held at the limit by YOf.
    if (law) largest = std::max(largest, std::fabs(records::LawKgp(*law, record.checks[i])));
  }
  return RoundScale(largest);
}

}  // namespace plot

void ShowPlot(pc::Pc& pc, const records::RunRecord& record) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(game::colour::kBlack, 0);
  pc.ClearScreen();
  Text(pc, 1, 1, Title(record));
  const records::TimeAxis axis = plot::TimeAxisOf(record);
  const double span = axis.span;
  const bool estimate = records::HasEstimate(record);
  // On an estimate, the force applied is the law's on it: the estimate is drawn instead.
  const std::optional<records::PlottedLaw> law = estimate ? std::nullopt : records::PlottedLawOf(record);
  for (int strip = 0; strip < kStrips; ++strip) {
    const double scale = StripScale(record, strip);
    pc.Box(kFrameLeftX, FrameTop(strip), kFrameRightX, FrameBottom(strip), kFrameColour);
    for (int x = kLeftX; x <= kLeftX + kWidth; x += 4) Dot(pc, x, ZeroY(strip), kFrameColour);
    const int row = LabelRow(strip);
    Text(pc, row, kLabelColumn, records::StripLabel(strip));
    Text(pc, row + 1, 1, ScaleText(scale, '+'));
    Text(pc, row + 4, 1, ScaleText(scale, '-'));
    if (strip < 3) {
      // The estimate first, so that the state's curve covers it where the two are the same.
      const core::CheckEntry* before = nullptr;
      for (const core::CheckEntry& check : record.checks) {
        // A check without an observation is passed over, and the estimate's line goes straight
        // from the last observed check to the next.
        if (!check.observed) continue;
        if (before != nullptr) {
          pc.Line(XOf(before->t, span), YOf(strip, records::EstimateStripValue(strip, *before), scale),
                  XOf(check.t, span), YOf(strip, records::EstimateStripValue(strip, check), scale), kEstimateColour);
        }
        before = &check;
      }
      for (std::size_t i = 1; i < record.checks.size(); ++i) {
        const core::CheckEntry& a = record.checks[i - 1];
        const core::CheckEntry& b = record.checks[i];
        pc.Line(XOf(a.t, span), YOf(strip, records::StripValue(strip, a), scale), XOf(b.t, span),
                YOf(strip, records::StripValue(strip, b), scale), kCurveColour);
      }
      // A single check makes no segment, so it is shown as a dot.
      if (record.checks.size() == 1) {
        const core::CheckEntry& only = record.checks.front();
        Dot(pc, XOf(only.t, span), YOf(strip, records::StripValue(strip, only), scale), kCurveColour);
      }
      continue;
    }
    const std::size_t applied = AppliedCount(record);
    StepPath force(pc, kCurveColour, false);
    for (std::size_t i = 0; i < applied; ++i) {
      force.To(XOf(record.checks[i].t, span), YOf(strip, records::StripValue(strip, record.checks[i]), scale));
    }
    // The closing point holds the last applied force up to the time of the last check. With three
    // checks, the forces of the first two are drawn and the second reaches the third's time.
    if (applied > 0) {
      force.To(XOf(record.checks[applied].t, span),
               YOf(strip, records::StripValue(strip, record.checks[applied - 1]), scale));
    }
    if (law) {
      // The law's dashes over the applied force, so that both show where they are the same.
      StepPath dashes(pc, kLawColour, true);
      for (std::size_t i = 0; i < applied; ++i) {
        dashes.To(XOf(record.checks[i].t, span), YOf(strip, records::LawKgp(*law, record.checks[i]), scale));
      }
      if (applied > 0) {
        dashes.To(XOf(record.checks[applied].t, span),
                  YOf(strip, records::LawKgp(*law, record.checks[applied - 1]), scale));
      }
    }
  }
  DrawTimeAxis(pc, axis);
  DrawLegend(pc, record, law, estimate);
}

// The keyboard is emptied after the hint is written, so a key pressed during the run or the
// drawing does not dismiss the plot. The key is returned for the caller to act on.
std::string WaitOnPlot(pc::Pc& pc, std::string_view hintUtf8) {
  game::PrintAt(pc, 25, 1, std::string(kColumns, ' '));
  Text(pc, 25, 1, hintUtf8);
  pc.Locate(25, 1, pc::Cursor::Hidden);
  pc.FlushKeyboard();
  return pc.WaitForKey();
}

}  // namespace lab
