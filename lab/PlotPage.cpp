// The plot page on the graphics screen.
#include "lab/PlotPage.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/Model.h"
#include "core/Run.h"
#include "game/Pages.h"
#include "lab/Page.h"
#include "platform/Cp437.h"

namespace lab {
namespace plot {
namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr double kLeastScale = 0.01;
constexpr int kFrameLeftX = 42;
constexpr int kFrameRightX = 316;
constexpr int kTimeRow = 22;
constexpr int kLegendRow = 23;
constexpr int kDashOn = 4;   // pixels drawn, then
constexpr int kDashOff = 2;  // pixels left out

int StripTop(int strip) { return kFirstStripY + strip * kStripHeight; }
int ZeroY(int strip) { return StripTop(strip) + 20; }

}  // namespace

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

int XOf(double t, double endT) {
  const double span = endT > 0 ? endT : core::kStepSeconds;
  return kLeftX + static_cast<int>(std::lround(std::clamp(t / span, 0.0, 1.0) * kWidth));
}

int YOf(int strip, double value, double scale) {
  const double offset = std::clamp(value / scale, -1.0, 1.0) * kHalfHeight;
  return ZeroY(strip) - static_cast<int>(std::lround(offset));
}

}  // namespace plot

namespace {

using namespace plot;

// The law whose force is drawn dashed: the record's own, or in a game the lesson's.
struct Law {
  core::Vector6 gains{};
  std::string name;
};

std::optional<Law> LawOf(const records::RunRecord& record) {
  if (record.hasGains) {
    const core::Vector6& g = record.model.feedbackGains;
    if (std::all_of(g.begin() + 1, g.end(), [](float k) { return k == 0; })) return std::nullopt;
    return Law{g, "legge"};
  }
  if (record.mode == records::Mode::Game) return Law{core::kLessonGains, "legge della lezione"};
  return std::nullopt;
}

// Checks whose force was applied over the step after them: all but the last.
std::size_t AppliedCount(const records::RunRecord& record) {
  return record.checks.empty() ? 0 : record.checks.size() - 1;
}

double LawKgp(const Law& law, const core::CheckEntry& check) {
  return core::ControlLaw(law.gains, check.x) / core::kNewtonsPerKilogramForce;
}

double RoundScale(double largest) {
  if (!(largest > kLeastScale)) return kLeastScale;
  const double decade = std::pow(10.0, std::floor(std::log10(largest)));
  for (const double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * decade >= largest * (1 - 1e-9)) return step * decade;
  }
  return 10 * decade;
}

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
    for (int i = 0; i < steps; ++i) {
      const int x = x1 + (x2 > x1 ? i : (x2 < x1 ? -i : 0));
      const int y = y1 + (y2 > y1 ? i : (y2 < y1 ? -i : 0));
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
  std::string outcome = record.end == core::RunEnd::Fallen      ? "caduto"
                        : record.end == core::RunEnd::TimeLimit ? "tempo limite"
                                                                : records::DescribeOutcome(record.end, record.fall);
  const float t = records::EndTime(record);
  return records::RunTitle(record) + ": " + outcome + ", " + Short(std::round(t * 100) / 100) + " s";
}

}  // namespace

namespace plot {

double StripScale(const records::RunRecord& record, int strip) {
  double largest = 0;
  const std::size_t count = strip == 3 ? AppliedCount(record) : record.checks.size();
  const std::optional<Law> law = strip == 3 ? LawOf(record) : std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    largest = std::max(largest, std::fabs(StripValue(strip, record.checks[i])));
    if (law) largest = std::max(largest, std::fabs(LawKgp(*law, record.checks[i])));
  }
  return RoundScale(largest);
}

}  // namespace plot

void ShowPlot(pc::Pc& pc, const records::RunRecord& record) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(game::colour::kBlack, 0);
  pc.ClearScreen();
  Text(pc, 1, 1, Title(record));
  const double endT = records::EndTime(record);
  const std::optional<Law> law = LawOf(record);
  constexpr const char* kNames[] = {"x1 m", "x3 \xc2\xb0", "x5 \xc2\xb0", "u kgp"};
  for (int strip = 0; strip < kStrips; ++strip) {
    const int top = kFirstStripY + strip * kStripHeight;
    const double scale = StripScale(record, strip);
    pc.Box(kFrameLeftX, top + 2, kFrameRightX, top + 38, kFrameColour);
    for (int x = kLeftX; x <= kLeftX + kWidth; x += 4) Dot(pc, x, YOf(strip, 0, scale), kFrameColour);
    const int row = 2 + strip * 5;
    Text(pc, row, 1, ScaleText(scale, '+'));
    Text(pc, row + 2, 1, kNames[strip]);
    Text(pc, row + 4, 1, ScaleText(scale, '-'));
    if (strip < 3) {
      for (std::size_t i = 1; i < record.checks.size(); ++i) {
        const core::CheckEntry& a = record.checks[i - 1];
        const core::CheckEntry& b = record.checks[i];
        pc.Line(XOf(a.t, endT), YOf(strip, StripValue(strip, a), scale), XOf(b.t, endT),
                YOf(strip, StripValue(strip, b), scale), kCurveColour);
      }
      if (record.checks.size() == 1) {
        const core::CheckEntry& only = record.checks.front();
        Dot(pc, XOf(only.t, endT), YOf(strip, StripValue(strip, only), scale), kCurveColour);
      }
      continue;
    }
    const std::size_t applied = AppliedCount(record);
    StepPath force(pc, kCurveColour, false);
    for (std::size_t i = 0; i < applied; ++i) {
      force.To(XOf(record.checks[i].t, endT), YOf(strip, StripValue(strip, record.checks[i]), scale));
    }
    if (applied > 0) {
      force.To(XOf(record.checks[applied].t, endT), YOf(strip, StripValue(strip, record.checks[applied - 1]), scale));
    }
    if (law) {
      // The law's dashes over the applied force, so that both show where they are the same.
      StepPath dashes(pc, kLawColour, true);
      for (std::size_t i = 0; i < applied; ++i) {
        dashes.To(XOf(record.checks[i].t, endT), YOf(strip, LawKgp(*law, record.checks[i]), scale));
      }
      if (applied > 0) {
        dashes.To(XOf(record.checks[applied].t, endT), YOf(strip, LawKgp(*law, record.checks[applied - 1]), scale));
      }
    }
  }
  // The time axis under the last strip.
  const int axisY = kFirstStripY + kStrips * kStripHeight;
  for (const double fraction : {0.0, 0.5, 1.0}) {
    const int x = XOf(fraction * endT, endT);
    pc.Line(x, axisY - 1, x, axisY + 1, kFrameColour);
  }
  Text(pc, kTimeRow, kLeftX / 8 + 1, "0");
  const std::string middle = Short(std::round(endT * 50) / 100);
  Text(pc, kTimeRow, (kLeftX + kWidth / 2) / 8 + 1 - static_cast<int>(middle.size()) / 2, middle);
  const std::string end = Short(std::round(endT * 100) / 100) + " s";
  Text(pc, kTimeRow, kColumns + 1 - static_cast<int>(end.size()), end);
  // The legend.
  const int legendY = (kLegendRow - 1) * 8 + 4;
  pc.Line(8, legendY, 32, legendY, kCurveColour);
  const bool typed =
      record.mode == records::Mode::Game || (!record.checks.empty() && !record.checks.front().typedKgp.empty());
  Text(pc, kLegendRow, 6, typed ? "forza battuta" : "forza applicata");
  if (law) {
    StepPath sample(pc, kLawColour, true);
    sample.To(168, legendY);
    sample.To(192, legendY);
    Text(pc, kLegendRow, 26, law->name);
  }
}

std::string WaitOnPlot(pc::Pc& pc, std::string_view hintUtf8) {
  game::PrintAt(pc, 25, 1, std::string(kColumns, ' '));
  Text(pc, 25, 1, hintUtf8);
  pc.Locate(25, 1, pc::Cursor::Hidden);
  pc.FlushKeyboard();
  return pc.WaitForKey();
}

}  // namespace lab
