// The record's plot, written as SVG text by hand: strips, axes, ticks, curves and labels.
#include "records/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/Cp437.h"
#include "records/RecordFile.h"
#include "texts/Texts.h"

namespace records {
namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 90;  // room for the scales
constexpr double kRight = 30;
constexpr double kTop = 70;  // the title and the outcome
constexpr double kStripHeight = 115;
constexpr double kStripGap = 30;
constexpr double kBottom = 55;  // the time axis
constexpr int kStrips = 4;
constexpr int kMaxTicks = 40;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

struct Point {
  double t;
  double value;
};

struct Curve {
  std::vector<Point> points;
  const char* style;  // the SVG attributes of the line
};

struct Strip {
  std::string_view label;
  std::vector<Curve> curves;
};

std::string Number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  if (std::string(text).find_first_not_of("-0.") == std::string::npos) return "0";  // no "-0.0"
  return text;
}

// A character that XML takes and a reader sees: no control characters (which XML refuses or
// hides) and none of the two codes that are no characters.
bool IsShownCharacter(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  constexpr unsigned char kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(kLead[length] | (c >> (6 * (length - 1))));
  for (int k = length - 2; k >= 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

// Text for the SVG: the five marks of XML escaped; a byte that is not UTF-8 (a record's player
// may hold anything) and a control character shown as U+FFFD, so that every XML reader takes it.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char32_t c : pc::DecodeUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        AppendUtf8(out, IsShownCharacter(c) ? c : 0xFFFD);
    }
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten that gives at most about maxTicks ticks.
double TickStep(double span, int maxTicks) {
  if (!(span > 0)) return 1;
  const double raw = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw * (1 - 1e-9)) return factor * power;
  }
  return 10 * power;
}

int DecimalsFor(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

class Svg {
 public:
  void Text(double x, double y, std::string_view text, const char* attributes = "") {
    Append("<text x=\"" + Number(x, 1) + "\" y=\"" + Number(y, 1) + "\" " + attributes + ">" + Escape(text) +
           "</text>\n");
  }
  void Line(double x1, double y1, double x2, double y2, const char* style) {
    Append("<line x1=\"" + Number(x1, 1) + "\" y1=\"" + Number(y1, 1) + "\" x2=\"" + Number(x2, 1) + "\" y2=\"" +
           Number(y2, 1) + "\" " + style + "/>\n");
  }
  void Append(const std::string& text) { out_ += text; }
  const std::string& text() const { return out_; }

 private:
  std::string out_;
};

// The polyline's points in pixels, at most a lowest and a highest point for each half pixel of
// width (in the order they come), so that a run of 160 s stays small and looks the same.
std::string PathOf(const std::vector<Point>& points, const std::function<double(double)>& x,
                   const std::function<double(double)>& y) {
  std::string path;
  std::size_t i = 0;
  bool first = true;
  const auto add = [&](double px, double py) {
    path += first ? "M" : " L";
    first = false;
    path += Number(px, 1) + "," + Number(py, 1);
  };
  while (i < points.size()) {
    const double column = std::floor(x(points[i].t) * 2);
    std::size_t low = i, high = i, end = i;
    while (end < points.size() && std::floor(x(points[end].t) * 2) == column) {
      if (points[end].value < points[low].value) low = end;
      if (points[end].value > points[high].value) high = end;
      ++end;
    }
    std::vector<std::size_t> keep = {i, std::min(low, high), std::max(low, high), end - 1};
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    for (const std::size_t k : keep) add(x(points[k].t), y(points[k].value));
    i = end;
  }
  return path;
}

}  // namespace

std::string_view StripLabel(int strip) {
  constexpr texts::Msg kLabels[kPlotStrips] = {
      texts::Msg::PlotCartPosition,
      texts::Msg::PlotRod1,
      texts::Msg::PlotRod2,
      texts::Msg::PlotForce,
  };
  return texts::Text(kLabels[std::clamp(strip, 0, kPlotStrips - 1)]);
}

std::string_view TimeLabel() { return texts::Text(texts::Msg::PlotTime); }

double StripValue(int strip, const core::CheckEntry& check) {
  switch (strip) {
    case 0:
      return check.x[1];
    case 1:
      return check.x[3] * kDegreesPerRadian;
    case 2:
      return check.x[5] * kDegreesPerRadian;
    default:
      return check.forceN / core::kNewtonsPerKilogramForce;
  }
}

TimeAxis TimeAxisOf(double endT, int maxTicks) {
  TimeAxis axis;
  // At least one check's time; a run's time, summed in single precision, may lie a little past
  // a round number that it is.
  const double shown = std::max(endT, static_cast<double>(core::kStepSeconds));
  axis.step = TickStep(shown, std::max(1, maxTicks));
  axis.span = std::max(std::ceil(shown / axis.step - 0.01), 1.0) * axis.step;
  axis.decimals = DecimalsFor(axis.step);
  return axis;
}

std::string TimeTickText(const TimeAxis& axis, int tick) { return Number(tick * axis.step, axis.decimals); }

std::optional<PlottedLaw> PlottedLawOf(const RunRecord& record) {
  if (record.hasGains) {
    const core::Vector6& g = record.model.feedbackGains;
    if (std::all_of(g.begin() + 1, g.end(), [](float k) { return k == 0; })) return std::nullopt;
    return PlottedLaw{g, texts::Text(texts::Msg::PlotLawForce)};
  }
  if (record.mode == Mode::Game) return PlottedLaw{core::kLessonGains, texts::Text(texts::Msg::PlotLessonLaw)};
  return std::nullopt;
}

double LawKgp(const PlottedLaw& law, const core::CheckEntry& check) {
  return core::ControlLaw(law.gains, check.x) / core::kNewtonsPerKilogramForce;
}

double EstimateStripValue(int strip, const core::CheckEntry& check) {
  core::CheckEntry estimate;
  estimate.x = check.estimate;
  return StripValue(strip, estimate);
}

bool HasEstimate(const RunRecord& record) {
  return std::any_of(record.checks.begin(), record.checks.end(), [](const core::CheckEntry& c) { return c.observed; });
}

std::string_view EstimateLegend() { return texts::Text(texts::Msg::PlotEstimate); }

std::string_view AppliedForceLegend(const RunRecord& record) {
  const bool typed = record.mode == Mode::Game || (!record.checks.empty() && !record.checks.front().typedKgp.empty());
  return texts::Text(typed ? texts::Msg::PlotTypedForce : texts::Msg::PlotAppliedForce);
}

std::string PlotSvg(const RunRecord& record) {
  const std::vector<core::CheckEntry>& checks = record.checks;
  const double endT = EndTime(record);
  // The time axis runs to the first round time at or after the end.
  const TimeAxis time = TimeAxisOf(endT, 10);
  const double spanT = time.span;
  // On an observer's estimate, the force applied is the law's on it: the estimate is drawn instead.
  const bool estimated = HasEstimate(record);
  const std::optional<PlottedLaw> plottedLaw = estimated ? std::nullopt : PlottedLawOf(record);

  Strip position{StripLabel(0), {}};
  Strip rod1{StripLabel(1), {}};
  Strip rod2{StripLabel(2), {}};
  Strip force{StripLabel(3), {}};
  Curve x1{{}, "stroke=\"#1b3f8b\" stroke-width=\"2\""};
  Curve a1{{}, "stroke=\"#1b3f8b\" stroke-width=\"2\""};
  Curve a2{{}, "stroke=\"#1b3f8b\" stroke-width=\"2\""};
  Curve applied{{}, "stroke=\"#000000\" stroke-width=\"2\""};
  Curve law{{}, "stroke=\"#e07000\" stroke-width=\"1.6\" stroke-dasharray=\"7,4\""};
  constexpr const char* kEstimateStyle = "stroke=\"#e07000\" stroke-width=\"1.2\"";
  Curve e1{{}, kEstimateStyle}, b1{{}, kEstimateStyle}, b2{{}, kEstimateStyle};
  for (const core::CheckEntry& check : checks) {
    if (check.observed) {
      e1.points.push_back({check.t, EstimateStripValue(0, check)});
      b1.points.push_back({check.t, EstimateStripValue(1, check)});
      b2.points.push_back({check.t, EstimateStripValue(2, check)});
    }
    x1.points.push_back({check.t, StripValue(0, check)});
    a1.points.push_back({check.t, StripValue(1, check)});
    a2.points.push_back({check.t, StripValue(2, check)});
    // A force is held through the step that follows its check.
    if (check.hasForce && check.t < endT) {
      applied.points.push_back({check.t, StripValue(3, check)});
      applied.points.push_back({check.t + core::kStepSeconds, StripValue(3, check)});
    }
    if (plottedLaw && check.t < endT) {
      const double u = LawKgp(*plottedLaw, check);
      law.points.push_back({check.t, u});
      law.points.push_back({check.t + core::kStepSeconds, u});
    }
  }
  position.curves.push_back(std::move(x1));
  rod1.curves.push_back(std::move(a1));
  rod2.curves.push_back(std::move(a2));
  // The estimate thin over the state, so that both show where they are the same.
  if (estimated) {
    position.curves.push_back(std::move(e1));
    rod1.curves.push_back(std::move(b1));
    rod2.curves.push_back(std::move(b2));
  }
  // The law's dashes over the player's line, so that both show where they are the same.
  force.curves.push_back(std::move(applied));
  if (plottedLaw) force.curves.push_back(std::move(law));
  const Strip* strips[kStrips] = {&position, &rod1, &rod2, &force};

  const double height = kTop + kStrips * kStripHeight + (kStrips - 1) * kStripGap + kBottom;
  const double plotWidth = kWidth - kLeft - kRight;
  const auto xOf = [plotWidth](double t, double span) { return kLeft + t / span * plotWidth; };

  Svg svg;
  svg.Append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth, 0) + "\" height=\"" +
             Number(height, 0) + "\" viewBox=\"0 0 " + Number(kWidth, 0) + " " + Number(height, 0) +
             "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n");
  svg.Append("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  const std::string title = "Il Palindreto: " + RunTitle(record);
  char when[48];
  std::snprintf(when, sizeof when, ", %04d-%02d-%02d %02d:%02d:%02d", record.when.year, record.when.month,
                record.when.day, record.when.hour, record.when.minute, record.when.second);
  svg.Text(kLeft, 24, title + when, "font-size=\"17\" font-weight=\"bold\"");
  std::string outcome =
      texts::Format(texts::Msg::PlotOutcome, {DescribeOutcome(record.end, record.fall), Number(endT, 2),
                                              std::to_string(record.hundredthsCount), std::to_string(checks.size())});
  if (record.points) outcome += texts::Format(texts::Msg::PlotPoints, {FormatFloat(*record.points)});
  svg.Text(kLeft, 46, outcome);

  for (int s = 0; s < kStrips; ++s) {
    const Strip& strip = *strips[s];
    const double top = kTop + s * (kStripHeight + kStripGap);
    const double bottom = top + kStripHeight;
    double low = 0, high = 0;
    for (const Curve& curve : strip.curves) {
      for (const Point& p : curve.points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
      }
    }
    if (high - low < 1e-6) {
      low -= 1;
      high += 1;
    }
    const double step = TickStep(high - low, 4);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    const auto yOf = [&](double v) { return bottom - (v - low) / (high - low) * kStripHeight; };
    svg.Text(kLeft, top - 8, strip.label, "font-weight=\"bold\"");
    svg.Append("<rect x=\"" + Number(kLeft, 1) + "\" y=\"" + Number(top, 1) + "\" width=\"" + Number(plotWidth, 1) +
               "\" height=\"" + Number(kStripHeight, 1) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n");
    const int decimals = DecimalsFor(step);
    for (int k = 0; k <= kMaxTicks && low + k * step <= high + step / 2; ++k) {
      const double v = low + k * step;
      const double y = yOf(v);
      svg.Line(kLeft - 5, y, kLeft, y, "stroke=\"#000000\"");
      const bool zero = std::fabs(v) < step / 2;
      svg.Line(kLeft, y, kLeft + plotWidth, y,
               zero ? "stroke=\"#808080\" stroke-width=\"1\"" : "stroke=\"#d0d0d0\" stroke-width=\"0.6\"");
      svg.Text(kLeft - 8, y + 4, Number(zero ? 0 : v, decimals), "text-anchor=\"end\"");
    }
    for (int k = 0; k <= kMaxTicks && k * time.step <= spanT + time.step / 2; ++k) {
      const double t = k * time.step;
      svg.Line(xOf(t, spanT), bottom, xOf(t, spanT), bottom + 5, "stroke=\"#000000\"");
    }
    for (const Curve& curve : strip.curves) {
      if (curve.points.empty()) continue;
      svg.Append("<path fill=\"none\" stroke-linejoin=\"round\" " + std::string(curve.style) + " d=\"" +
                 PathOf(
                     curve.points, [&](double t) { return xOf(t, spanT); }, yOf) +
                 "\"/>\n");
    }
  }
  // The time axis under the last strip.
  const double axisY = kTop + kStrips * kStripHeight + (kStrips - 1) * kStripGap;
  for (int k = 0; k <= kMaxTicks && k * time.step <= spanT + time.step / 2; ++k) {
    svg.Text(xOf(k * time.step, spanT), axisY + 20, TimeTickText(time, k), "text-anchor=\"middle\"");
  }
  svg.Text(kLeft + plotWidth / 2, axisY + 42, TimeLabel(), "text-anchor=\"middle\" font-weight=\"bold\"");
  // The end of the run across every strip, with its reason.
  const double endX = xOf(endT, spanT);
  svg.Line(endX, kTop, endX, axisY, "stroke=\"#000000\" stroke-width=\"1.4\" stroke-dasharray=\"2,3\"");
  svg.Text(endX - 4, kTop + 14, texts::Format(texts::Msg::PlotEnd, {DescribeOutcome(record.end, record.fall)}),
           "text-anchor=\"end\" font-style=\"italic\"");
  // The legend of the force strip.
  const double legendY = kTop + 3 * (kStripHeight + kStripGap) - 8;
  const double legendX = kLeft + plotWidth - 360;
  svg.Line(legendX, legendY - 4, legendX + 30, legendY - 4, "stroke=\"#000000\" stroke-width=\"2\"");
  svg.Text(legendX + 36, legendY, AppliedForceLegend(record));
  if (estimated) {
    // The estimate's legend above the first strip, at its right end.
    const double estimateX = kLeft + plotWidth - 120, estimateY = kTop - 8;
    svg.Line(estimateX, estimateY - 4, estimateX + 30, estimateY - 4, kEstimateStyle);
    svg.Text(estimateX + 36, estimateY, EstimateLegend());
  }
  if (plottedLaw) {
    svg.Line(legendX + 160, legendY - 4, legendX + 190, legendY - 4,
             "stroke=\"#e07000\" stroke-width=\"1.6\" stroke-dasharray=\"7,4\"");
    svg.Text(legendX + 196, legendY, plottedLaw->legend);
  }
  svg.Append("</svg>\n");
  return svg.text();
}

}  // namespace records
