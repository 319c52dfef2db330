// The page of the poles: the scale chosen to fit them, the plane with its stable half, axes,
// ticks and numbers, the poles as x and o, and those off the scale at the edge with an arrow.
#include "lab/PolePlane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/Sampled.h"
#include "game/Pages.h"
#include "lab/AxisNumbers.h"
#include "texts/Texts.h"

namespace lab {
namespace {

using Complex = std::complex<double>;

// The page's colours: black behind palette 1, in which 1 is cyan, 2 magenta and 3 white.
constexpr int kBackground = game::colour::kBlack;
constexpr int kPalette = 1;
constexpr int kStableColour = 1;
constexpr int kOpenLoopColour = 2;
constexpr int kClosedLoopColour = 3;
constexpr int kLineColour = 3;

constexpr std::string_view kImaginaryAxis = "Im (1/s)";
constexpr std::string_view kRealAxis = "Re (1/s)";
constexpr std::string_view kImaginaryAxisInZ = "Im z";
constexpr std::string_view kRealAxisInZ = "Re z";

// The lesson's superscript 2 in each loop's colour.
constexpr std::string_view kOpenLoopTwo = "C2 D1 U1 R3 D1 G3 R3";
constexpr std::string_view kClosedLoopTwo = "C3 D1 U1 R3 D1 G3 R3";
static_assert(kOpenLoopColour == 2 && kClosedLoopColour == 3);

constexpr int kTickAcrossPx = 36;
constexpr int kTickDownPx = 30;
constexpr int kZeroY = 84;        // the real axis, on the middle pixel row of text row 11
constexpr int kFitMarginPx = 8;   // a pole on the scale lies at least this far inside the frame
constexpr int kEdgeMarginPx = 3;  // nearer the frame than this it is drawn at the edge instead
constexpr int kEdgeSymbolPx = 9;  // where a pole off the scale is drawn, inside the frame
constexpr double kOutlierFactor = 20;
constexpr double kLargestTick = 1000;
constexpr double kTiny = 1e-9;

constexpr int kLabelRow = 21;       // the real axis's numbers, just below the frame
constexpr int kLabelEndColumn = 5;  // the imaginary axis's numbers end here, by the frame
constexpr int kStableWordRow = 4;
constexpr int kLegendRow = 23;
constexpr int kStableLegendRow = 24;
constexpr int kMessageRow = 25;
constexpr int kColumns = 40;

// Ticks of 1, 2, 2.5 and 5 times the powers of ten from 0.01 to 1000.
std::vector<double> TickSteps() {
  std::vector<double> steps;
  for (double power = 0.01; power < 1000 * 1.5; power *= 10) {
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
      const double step = factor * power;
      if (step <= kLargestTick * (1 + kTiny)) steps.push_back(step);
    }
  }
  return steps;
}

bool IsFinite(const Complex& p) { return std::isfinite(p.real()) && std::isfinite(p.imag()); }

// A pole in a few characters: "-8.45", "-120", "-3.81+2.78i"; a pair as one with a plus-minus.
std::string PoleText(const Complex& p) {
  const auto part = [](double v) {
    const double size = std::fabs(v);
    return AxisNumber(v, size >= 100 ? 0 : size >= 10 ? 1 : 2);
  };
  std::string text = part(p.real());
  if (std::fabs(p.imag()) > kTiny) {
    text += "\xF1";  // the plus-minus sign of code page 437
    text += part(std::fabs(p.imag()));
    text += "i";
  }
  return text;
}

void DrawCross(pc::Pc& pc, int x, int y, int colour) {
  pc.Line(x - 2, y - 2, x + 2, y + 2, colour);
  pc.Line(x - 2, y + 2, x + 2, y - 2, colour);
}

void DrawRing(pc::Pc& pc, int x, int y, int colour) { pc.Circle(x, y, 3, colour); }

void DrawSymbol(pc::Pc& pc, bool closedLoop, int x, int y) {
  if (closedLoop) {
    DrawRing(pc, x, y, kClosedLoopColour);
  } else {
    DrawCross(pc, x, y, kOpenLoopColour);
  }
}

// The numbers under the ticks of the real axis, their middle on their ticks' pixel (0 on the line
// Re = 0); every second one when they would touch, and none that would leave the screen.
void LabelRealAxis(pc::Pc& pc, const PlaneScale& scale) {
  const int decimals = DecimalsOf(scale.tick);
  const int first = static_cast<int>(std::ceil((kPlotLeft - scale.zeroX) / static_cast<double>(kTickAcrossPx)));
  const int last = static_cast<int>(std::floor((kPlotRight - scale.zeroX) / static_cast<double>(kTickAcrossPx)));
  struct Label {
    int k;
    int left;
    std::string text;
  };
  std::vector<Label> labels;
  for (int k = first; k <= last; ++k) {
    std::string text = AxisNumber(k * scale.tick, decimals);
    labels.push_back({k, LeftForMiddle(scale.zeroX + k * kTickAcrossPx, text.size()), std::move(text)});
  }
  bool touch = false;
  for (std::size_t i = 1; i < labels.size(); ++i) {
    const Label& before = labels[i - 1];
    if (labels[i].left < before.left + 8 * static_cast<int>(before.text.size()) + 2) touch = true;
  }
  const int top = (kLabelRow - 1) * 8;
  for (const Label& label : labels) {
    if (touch && label.k % 2 != 0) continue;
    const int right = label.left + 8 * static_cast<int>(label.text.size()) - 1;
    if (label.left < 0 || right >= kColumns * 8) continue;
    DrawTextAtPixel(pc, label.left, top, label.text, kLineColour);
  }
}

// The numbers of the imaginary axis, ending left of the frame, their middle on their ticks' row.
void LabelImaginaryAxis(pc::Pc& pc, const PlaneScale& scale) {
  const int decimals = DecimalsOf(scale.tick);
  for (int k = -2; k <= 2; ++k) {
    const int y = scale.zeroY - k * kTickDownPx;
    if (y < kPlotTop || y > kPlotBottom) continue;
    const std::string text = AxisNumber(k * scale.tick, decimals);
    DrawTextAtPixel(pc, kLabelEndColumn * 8 - 8 * static_cast<int>(text.size()), TopForMiddle(y), text, kLineColour);
  }
}

// The unit circle's disk, inside the frame, and the circle round it.
void DrawUnitDisk(pc::Pc& pc, const PlaneScale& scale) {
  const double across = scale.PixelsPerUnitAcross(), down = scale.PixelsPerUnitDown();
  for (int y = kPlotTop + 1; y < kPlotBottom; ++y) {
    const double v = (scale.zeroY - y) / down;
    if (std::fabs(v) >= 1) continue;
    const double half = std::sqrt(1 - v * v) * across;
    const int left = std::max(kPlotLeft + 1, static_cast<int>(std::ceil(scale.zeroX - half)));
    const int right = std::min(kPlotRight - 1, static_cast<int>(std::floor(scale.zeroX + half)));
    if (left <= right) pc.Line(left, y, right, y, kStableColour);
  }
  constexpr int kSteps = 180;
  int lastX = 0, lastY = 0;
  for (int i = 0; i <= kSteps; ++i) {
    const double angle = 2 * M_PI * i / kSteps;
    const int x = static_cast<int>(std::lround(scale.zeroX + std::cos(angle) * across));
    const int y = static_cast<int>(std::lround(scale.zeroY - std::sin(angle) * down));
    const bool inside = x > kPlotLeft && x < kPlotRight && y > kPlotTop && y < kPlotBottom;
    if (i > 0 && inside) pc.Line(lastX, lastY, x, y, kLineColour);
    lastX = x;
    lastY = y;
  }
}

void DrawPlane(pc::Pc& pc, const PlaneScale& scale, bool inZ) {
  if (inZ) {
    DrawUnitDisk(pc, scale);
  } else {
    // The stable half-plane, left of the imaginary axis.
    const int stableRight = std::min(scale.zeroX - 1, kPlotRight - 1);
    if (stableRight > kPlotLeft) pc.FilledBox(kPlotLeft + 1, kPlotTop + 1, stableRight, kPlotBottom - 1, kStableColour);
  }
  pc.Box(kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, kLineColour);
  pc.Line(kPlotLeft, scale.zeroY, kPlotRight, scale.zeroY, kLineColour);
  const bool imaginaryAxisShown = scale.zeroX > kPlotLeft && scale.zeroX < kPlotRight;
  if (imaginaryAxisShown) pc.Line(scale.zeroX, kPlotTop, scale.zeroX, kPlotBottom, kLineColour);

  // Ticks across: long at the numbers, short half-way, on the frame and on the real axis.
  const int firstHalf = static_cast<int>(std::ceil((kPlotLeft - scale.zeroX) * 2.0 / kTickAcrossPx));
  const int lastHalf = static_cast<int>(std::floor((kPlotRight - scale.zeroX) * 2.0 / kTickAcrossPx));
  for (int half = firstHalf; half <= lastHalf; ++half) {
    const int x = scale.zeroX + half * kTickAcrossPx / 2;
    const int length = half % 2 == 0 ? 3 : 1;
    pc.Line(x, kPlotBottom - length, x, kPlotBottom, kLineColour);
    pc.Line(x, kPlotTop, x, kPlotTop + length, kLineColour);
    if (half % 2 == 0) pc.Line(x, scale.zeroY - 1, x, scale.zeroY + 1, kLineColour);
  }
  // Ticks down, likewise, on the frame and on the imaginary axis.
  for (int half = -5; half <= 5; ++half) {
    const int y = scale.zeroY - half * kTickDownPx / 2;
    if (y < kPlotTop || y > kPlotBottom) continue;
    const int length = half % 2 == 0 ? 3 : 1;
    pc.Line(kPlotLeft, y, kPlotLeft + length, y, kLineColour);
    pc.Line(kPlotRight - length, y, kPlotRight, y, kLineColour);
    if (half % 2 == 0 && imaginaryAxisShown) pc.Line(scale.zeroX - 1, y, scale.zeroX + 1, y, kLineColour);
  }

  LabelRealAxis(pc, scale);
  LabelImaginaryAxis(pc, scale);
  const std::string_view realAxis = inZ ? kRealAxisInZ : kRealAxis;
  game::PrintAt(pc, 2, 1, inZ ? kImaginaryAxisInZ : kImaginaryAxis);
  game::PrintAt(pc, kLabelRow + 1, kColumns - static_cast<int>(realAxis.size()) + 1, realAxis);
  if (inZ) return;  // the disk and the legend say it

  // The halves named where there is room for the word.
  const int stableColumn = kPlotLeft / 8 + 2;
  const int stableEndX = (stableColumn - 1 + static_cast<int>(texts::Text(texts::Msg::LabPlaneStable).size())) * 8;
  if (stableEndX + 4 < scale.zeroX)
    game::PrintAt(pc, kStableWordRow, stableColumn, texts::Text(texts::Msg::LabPlaneStable));
  const int unstableColumn = kPlotRight / 8 - static_cast<int>(texts::Text(texts::Msg::LabPlaneUnstable).size());
  if ((unstableColumn - 1) * 8 > scale.zeroX + 4)
    game::PrintAt(pc, kStableWordRow, unstableColumn, texts::Text(texts::Msg::LabPlaneUnstable));
}

void DrawLegend(pc::Pc& pc, const PlaneOptions& options) {
  const int y = (kLegendRow - 1) * 8 + 3;
  DrawCross(pc, 12, y, kOpenLoopColour);
  game::PrintAt(pc, kLegendRow, 4, texts::Text(texts::Msg::LabPlaneOpenLoop));
  DrawRing(pc, 164, y, kClosedLoopColour);
  game::PrintAt(
      pc, kLegendRow, 23,
      options.delayed ? texts::Text(texts::Msg::LabPlaneDelayed) : texts::Text(texts::Msg::LabPlaneClosedLoop));
  const int top = (kStableLegendRow - 1) * 8;
  pc.FilledBox(9, top + 1, 15, top + 6, kStableColour);
  game::PrintAt(
      pc, kStableLegendRow, 4,
      options.inZ ? texts::Text(texts::Msg::LabPlaneStableLegendZ) : texts::Text(texts::Msg::LabPlaneStableLegend));
}

// A pole off the scale: its symbol inside the frame, on the side where it lies, with an arrow
// to the frame on each side it has passed.
void DrawOffScale(pc::Pc& pc, const PlaneScale& scale, const Complex& p, bool closedLoop) {
  const double x = scale.zeroX + p.real() * scale.PixelsPerUnitAcross();
  const double y = scale.zeroY - p.imag() * scale.PixelsPerUnitDown();
  const int left = kPlotLeft + kEdgeSymbolPx, right = kPlotRight - kEdgeSymbolPx;
  const int top = kPlotTop + kEdgeSymbolPx, bottom = kPlotBottom - kEdgeSymbolPx;
  const int sx = static_cast<int>(std::lround(std::clamp(x, static_cast<double>(left), static_cast<double>(right))));
  const int sy = static_cast<int>(std::lround(std::clamp(y, static_cast<double>(top), static_cast<double>(bottom))));
  DrawSymbol(pc, closedLoop, sx, sy);
  const int colour = closedLoop ? kClosedLoopColour : kOpenLoopColour;
  if (x < left) {
    const int tip = kPlotLeft + 2;
    pc.Line(sx - 5, sy, tip, sy, colour);
    pc.Line(tip, sy, tip + 2, sy - 2, colour);
    pc.Line(tip, sy, tip + 2, sy + 2, colour);
  } else if (x > right) {
    const int tip = kPlotRight - 2;
    pc.Line(sx + 5, sy, tip, sy, colour);
    pc.Line(tip, sy, tip - 2, sy - 2, colour);
    pc.Line(tip, sy, tip - 2, sy + 2, colour);
  }
  if (y < top) {
    const int tip = kPlotTop + 2;
    pc.Line(sx, sy - 4, sx, tip, colour);
    pc.Line(sx, tip, sx - 2, tip + 2, colour);
    pc.Line(sx, tip, sx + 2, tip + 2, colour);
  } else if (y > bottom) {
    const int tip = kPlotBottom - 2;
    pc.Line(sx, sy + 4, sx, tip, colour);
    pc.Line(sx, tip, sx - 2, tip - 2, colour);
    pc.Line(sx, tip, sx + 2, tip - 2, colour);
  }
}

// How many poles of the same loop as pole i fall on its pixel (or next to it), when i is the
// first of them; 0 for the others, which add nothing to the picture.
int CoincidingPoles(const std::vector<Complex>& poles, const std::vector<bool>& closedLoop, const PlaneScale& scale,
                    std::size_t i) {
  const auto near = [&](std::size_t j) {
    return closedLoop[j] == closedLoop[i] && !scale.offScale[j] &&
           std::abs(scale.X(poles[j].real()) - scale.X(poles[i].real())) <= 1 &&
           std::abs(scale.Y(poles[j].imag()) - scale.Y(poles[i].imag())) <= 1;
  };
  for (std::size_t j = 0; j < i; ++j) {
    if (near(j)) return 0;
  }
  int count = 0;
  for (std::size_t j = i; j < poles.size(); ++j) count += near(j);
  return count;
}

// A double pole's small 2, up and to the right of its symbol: the lesson's superscript.
void DrawSuperscriptTwo(pc::Pc& pc, bool closedLoop, int x, int y) {
  const int colour = closedLoop ? kClosedLoopColour : kOpenLoopColour;
  const int left = x + 5, top = y - 8;
  pc.Line(left, top, left, top, colour);
  pc.Draw(closedLoop ? kClosedLoopTwo : kOpenLoopTwo);
}

}  // namespace

double PlaneScale::PixelsPerUnitAcross() const { return kTickAcrossPx / tick; }
double PlaneScale::PixelsPerUnitDown() const { return kTickDownPx / tick; }
int PlaneScale::X(double real) const { return zeroX + static_cast<int>(std::lround(real * PixelsPerUnitAcross())); }
int PlaneScale::Y(double imaginary) const {
  return zeroY - static_cast<int>(std::lround(imaginary * PixelsPerUnitDown()));
}

PlaneScale ChoosePlaneScale(std::span<const std::complex<double>> poles,
                            std::span<const std::complex<double>> alsoShown) {
  // One pole or two (a pair) more than kOutlierFactor times as far from the origin as any other
  // are left out of the fit, unless the others are all at the origin and crowd nothing.
  std::vector<double> sizes;
  for (const Complex& p : poles) {
    if (IsFinite(p)) sizes.push_back(std::abs(p));
  }
  for (const Complex& p : alsoShown) sizes.push_back(std::abs(p));
  std::sort(sizes.begin(), sizes.end());
  double outlierSize = INFINITY;
  for (const std::size_t far : {std::size_t{2}, std::size_t{1}}) {
    if (sizes.size() <= far) continue;
    const double nearest = sizes[sizes.size() - far - 1];
    if (nearest > kTiny && sizes[sizes.size() - far] > kOutlierFactor * nearest) {
      outlierSize = kOutlierFactor * nearest;
      break;
    }
  }

  double low = 0, high = 0, tallest = 0;
  const auto fit = [&](const Complex& p) {
    low = std::min(low, p.real());
    high = std::max(high, p.real());
    tallest = std::max(tallest, std::fabs(p.imag()));
  };
  for (const Complex& p : poles) {
    if (IsFinite(p) && std::abs(p) <= outlierSize) fit(p);
  }
  for (const Complex& p : alsoShown) fit(p);

  PlaneScale scale;
  scale.zeroY = kZeroY;
  const double roomAcross = (kPlotRight - kPlotLeft) - 2 * kFitMarginPx;
  const double roomUp = (kZeroY - kPlotTop) - kFitMarginPx;
  if (high - low < kTiny && tallest < kTiny) {
    scale.tick = 1;
  } else {
    scale.tick = kLargestTick;
    for (const double step : TickSteps()) {
      if ((high - low) / step * kTickAcrossPx <= roomAcross && tallest / step * kTickDownPx <= roomUp) {
        scale.tick = step;
        break;
      }
    }
  }
  const double middle = (kPlotLeft + kPlotRight) / 2.0;
  scale.zeroX = static_cast<int>(std::lround(middle - (low + high) / 2 * scale.PixelsPerUnitAcross()));
  // At the largest tick a spread too wide for it is centred on the origin.
  if (scale.zeroX < kPlotLeft + kFitMarginPx || scale.zeroX > kPlotRight - kFitMarginPx) {
    scale.zeroX = static_cast<int>(std::lround(middle));
  }

  for (const Complex& p : poles) {
    bool off = !IsFinite(p);
    if (!off) {
      const double x = scale.zeroX + p.real() * scale.PixelsPerUnitAcross();
      const double y = scale.zeroY - p.imag() * scale.PixelsPerUnitDown();
      off = x < kPlotLeft + kEdgeMarginPx || x > kPlotRight - kEdgeMarginPx || y < kPlotTop + kEdgeMarginPx ||
            y > kPlotBottom - kEdgeMarginPx;
    }
    scale.offScale.push_back(off);
  }
  return scale;
}

void DrawPolePlane(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                   const PlaneOptions& options) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(kBackground, kPalette);
  pc.ClearScreen();
  const std::string_view title =
      options.inZ ? texts::Text(texts::Msg::LabPlaneTitleZ) : texts::Text(texts::Msg::LabPlaneTitle);
  game::PrintAt(pc, 1, 1 + (kColumns - static_cast<int>(title.size())) / 2, title);

  // Six closed-loop poles first, then six of the open loop, whose x is drawn over an o at the
  // same place; none when they cannot be computed.
  std::vector<Complex> poles;
  std::vector<bool> closedLoop;
  std::string_view message;
  if (core::lab::ParametersAreValid(parameters)) {
    const core::lab::LinearModel model = core::lab::Linearise(parameters);
    const core::lab::SampledModel sampled = core::lab::SampleModel(model);
    if (gains.allFinite()) {
      std::vector<Complex> closed;
      if (!options.inZ) {
        const core::lab::Poles s = core::lab::ClosedLoopPoles(model, gains);
        closed.assign(s.begin(), s.end());
      } else {
        closed = (options.delayed ? core::lab::DelayedLoop(sampled, gains) : core::lab::SampledLoop(sampled, gains))
                     .eigenvalues;
      }
      for (const Complex& p : closed) {
        poles.push_back(p);
        closedLoop.push_back(true);
      }
    } else {
      message = texts::Text(texts::Msg::LabPlaneInvalidGains);
    }
    const core::lab::Poles open = options.inZ ? core::lab::Eigenvalues(sampled.Ad) : core::lab::OpenLoopPoles(model);
    for (const Complex& p : open) {
      poles.push_back(p);
      closedLoop.push_back(false);
    }
  } else {
    message = texts::Text(texts::Msg::LabPlaneInvalidParameters);
  }

  const Complex circle[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const PlaneScale scale =
      ChoosePlaneScale(poles, options.inZ ? std::span<const Complex>(circle) : std::span<const Complex>());
  DrawPlane(pc, scale, options.inZ);
  DrawLegend(pc, options);

  std::string offText;
  bool offTextFull = false;
  for (std::size_t i = 0; i < poles.size(); ++i) {
    const Complex& p = poles[i];
    if (!scale.offScale[i]) {
      const int x = scale.X(p.real()), y = scale.Y(p.imag());
      DrawSymbol(pc, closedLoop[i], x, y);
      if (CoincidingPoles(poles, closedLoop, scale, i) == 2) DrawSuperscriptTwo(pc, closedLoop[i], x, y);
      continue;
    }
    if (!IsFinite(p)) continue;
    DrawOffScale(pc, scale, p, closedLoop[i]);
    // A pair is written once, from its member above the real axis.
    if (p.imag() < -kTiny || offTextFull) continue;
    const std::string entry = std::string(" ") + (closedLoop[i] ? "o " : "x ") + PoleText(p);
    const std::size_t room = static_cast<std::size_t>(kColumns) - texts::Text(texts::Msg::LabPlaneOffScale).size();
    if (offText.size() + entry.size() > room - 4) {
      offText += " ...";
      offTextFull = true;
    } else {
      offText += entry;
    }
  }
  const bool anyNotFinite = std::any_of(poles.begin(), poles.end(), [](const Complex& p) { return !IsFinite(p); });
  if (!message.empty()) {
    game::PrintAt(pc, kMessageRow, 1, message);
  } else if (anyNotFinite) {
    game::PrintAt(pc, kMessageRow, 1, texts::Text(texts::Msg::LabPlaneNotComputable));
  } else if (!offText.empty()) {
    game::PrintAt(pc, kMessageRow, 1, std::string(texts::Text(texts::Msg::LabPlaneOffScale)) + offText);
  }
}

void ShowPolePlane(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                   const PlaneOptions& options) {
  DrawPolePlane(pc, parameters, gains, options);
  game::PageWait(pc);
}

}  // namespace lab
