// The page of the poles: each pole drawn where its value says on the scale that the page itself
// prints (read back from its ticks and numbers), the stable half-plane, the scale chosen to fit,
// poles off the scale at the edge and in a line, and the page's wait.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Lqr.h"
#include "core/PolePlacement.h"
#include "core/Sampled.h"
#include "frontends/headless/Png.h"
#include "lab/PolePlane.h"
#include "tests/support/GameMachine.h"
#include "tests/support/GraphicsText.h"
#include "tests/support/KeepShot.h"

namespace lab {
namespace {

using Complex = std::complex<double>;
using core::lab::ModelParameters;
using core::lab::Poles;
using core::lab::Vector6;
using testing_support::GameMachine;
using testing_support::GraphicsTextAt;
using testing_support::KeepShot;

constexpr int kCyan = 1;
constexpr int kMagenta = 2;
constexpr int kWhite = 3;

// The scale as the screen shows it: where the axes are, and the pixels of a unit, from the ticks
// on the frame and the numbers printed at them.
struct ReadScale {
  std::optional<int> imaginaryAxisX;
  std::optional<int> realAxisY;
  double zeroX = 0;         // from the numbers across
  double pixelsAcross = 0;  // a unit of the real axis
  double zeroY = 0;         // from the numbers down
  double pixelsDown = 0;    // a unit of the imaginary axis
};

constexpr std::string_view kNumberCharacters = "-0123456789.";

// The numbers drawn with their top at pixel row y between x = first and last, with the pixel of
// their digits' middle: a glyph's ink is its columns 0 to 5, so the middle of n characters from
// left lies 4n - 2 pixels on (the pixel itself, not the line between two).
std::vector<std::pair<int, std::string>> NumbersAt(const pc::Screen& screen, int y, int first, int last) {
  std::vector<std::pair<int, std::string>> numbers;
  for (const auto& [left, word] : testing_support::GraphicsWordsAtPixelRow(screen, y, first, last, kNumberCharacters)) {
    numbers.push_back({left + 4 * static_cast<int>(word.size()) - 2, word});
  }
  return numbers;
}

ReadScale ReadTheScale(const pc::Screen& s) {
  ReadScale r;
  const int inner = kPlotBottom - kPlotTop - 1;
  for (int x = kPlotLeft + 1; x < kPlotRight; ++x) {
    int lit = 0;
    for (int y = kPlotTop + 1; y < kPlotBottom; ++y) lit += s.Pixel(x, y) == kWhite;
    if (lit > inner * 8 / 10) r.imaginaryAxisX = x;
  }
  for (int y = kPlotTop + 1; y < kPlotBottom; ++y) {
    int lit = 0;
    for (int x = kPlotLeft + 1; x < kPlotRight; ++x) lit += s.Pixel(x, y) == kWhite;
    if (lit > (kPlotRight - kPlotLeft) * 8 / 10) r.realAxisY = y;
  }
  // Long ticks across, on the top and the bottom of the frame alike.
  std::vector<int> ticksAcross;
  for (int x = kPlotLeft; x <= kPlotRight; ++x) {
    bool tick = true;
    for (int d = 0; d <= 3; ++d)
      tick = tick && s.Pixel(x, kPlotTop + d) == kWhite && s.Pixel(x, kPlotBottom - d) == kWhite;
    if (tick && x != kPlotLeft && x != kPlotRight) ticksAcross.push_back(x);
  }
  // Each number across sits on the long tick nearest its middle: the same pixel.
  std::vector<std::pair<double, double>> across;  // tick x, value
  for (const auto& [middle, word] : NumbersAt(s, (21 - 1) * 8, 0, 319)) {
    double best = 1e9;
    for (const int x : ticksAcross) best = std::fabs(x - middle) < std::fabs(best - middle) ? x : best;
    EXPECT_EQ(best, middle) << "number " << word << " beside its tick";
    across.push_back({best, std::stod(word)});
  }
  if (across.size() >= 2) {
    r.pixelsAcross = (across.back().first - across.front().first) / (across.back().second - across.front().second);
    r.zeroX = across.front().first - across.front().second * r.pixelsAcross;
  }
  // Long ticks down on both sides of the frame; a number on the text row of its tick.
  std::vector<std::pair<double, double>> down;  // tick y, value
  for (int y = kPlotTop; y <= kPlotBottom; ++y) {
    bool tick = true;
    for (int d = 0; d <= 3; ++d)
      tick = tick && s.Pixel(kPlotLeft + d, y) == kWhite && s.Pixel(kPlotRight - d, y) == kWhite;
    if (!tick || y == kPlotTop || y == kPlotBottom) continue;
    // The number's digits with their middle row (their ink is rows 0 to 6) on the tick's.
    const auto numbers = NumbersAt(s, y - 3, 0, kPlotLeft - 1);
    EXPECT_EQ(numbers.size(), 1u) << "at the tick of y = " << y;
    if (numbers.size() == 1) down.push_back({y, std::stod(numbers.front().second)});
  }
  if (down.size() >= 2) {
    r.pixelsDown = (down.front().first - down.back().first) / (down.back().second - down.front().second);
    r.zeroY = down.front().first + down.front().second * r.pixelsDown;
  }
  return r;
}

// An x: the centre and its four corners two pixels away in magenta, the four sides not.
bool CrossAt(const pc::Screen& s, int x, int y) {
  for (const auto& [dx, dy] : {std::pair{0, 0}, {-2, -2}, {2, 2}, {-2, 2}, {2, -2}}) {
    if (s.Pixel(x + dx, y + dy) != kMagenta) return false;
  }
  for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    if (s.Pixel(x + dx, y + dy) == kMagenta) return false;
  }
  return true;
}

// An o: white three pixels left and right of a centre whose diagonal neighbours are not white
// (an axis may pass through the centre).
bool RingAt(const pc::Screen& s, int x, int y) {
  return s.Pixel(x - 3, y) == kWhite && s.Pixel(x + 3, y) == kWhite && s.Pixel(x + 1, y - 1) != kWhite &&
         s.Pixel(x - 1, y + 1) != kWhite;
}

template <typename Found>
bool NearPixel(const pc::Screen& s, double x, double y, const Found& found) {
  const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (found(s, cx + dx, cy + dy)) return true;
    }
  }
  return false;
}

int CrossesOnThePlot(const pc::Screen& s) {
  int count = 0;
  for (int y = kPlotTop + 1; y < kPlotBottom; ++y) {
    for (int x = kPlotLeft + 1; x < kPlotRight; ++x) count += CrossAt(s, x, y);
  }
  return count;
}

Vector6 PlacedGains(const Poles& poles) {
  const core::lab::PolePlacement placement = core::lab::PlacePoles({}, poles);
  EXPECT_TRUE(placement.Ok());
  return placement.gains;
}

ModelParameters HeavierPendulum() {
  ModelParameters p;
  p.length1 = 0.5;
  p.mass2 = 2;
  return p;
}

struct PoleCase {
  const char* name;
  ModelParameters parameters;
  Vector6 gains;
};

TEST(PolePlane, EveryPoleIsDrawnWhereItsValueLiesOnThePrintedScale) {
  const PoleCase cases[] = {
      {"lesson", {}, core::lab::LessonGains()},
      {"placed", {}, PlacedGains({{{-1, -2}, {-1, 2}, {-3, 0}, {-4, 0}, {-6, -1}, {-6, 1}}})},
      {"lqr", {}, core::lab::DesignLqr({}, core::lab::DefaultLqrWeights()).gains},
      {"heavier-no-law", HeavierPendulum(), Vector6::Zero()},
  };
  for (const PoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameMachine m;
    m.pc.FunctionKeyLineOff();
    DrawPolePlane(m.pc, c.parameters, c.gains);
    const pc::Screen& s = m.pc.screen();
    KeepShot(s, std::string("poles-") + c.name);

    const ReadScale scale = ReadTheScale(s);
    ASSERT_TRUE(scale.realAxisY.has_value());
    ASSERT_TRUE(scale.imaginaryAxisX.has_value());
    ASSERT_GT(scale.pixelsAcross, 0);
    ASSERT_GT(scale.pixelsDown, 0);
    // The axes cross at the zero of the numbers, and a unit is as long down as across on the
    // screen (its pixels are 6/5 as tall as wide).
    EXPECT_NEAR(*scale.imaginaryAxisX, scale.zeroX, 0.5);
    EXPECT_NEAR(*scale.realAxisY, scale.zeroY, 0.5);
    EXPECT_NEAR(scale.pixelsDown * 6 / 5, scale.pixelsAcross, 1e-9);

    const core::lab::LinearModel model = core::lab::Linearise(c.parameters);
    std::vector<std::pair<int, int>> crossPixels;
    for (const Complex& p : core::lab::OpenLoopPoles(model)) {
      const double x = scale.zeroX + p.real() * scale.pixelsAcross, y = scale.zeroY - p.imag() * scale.pixelsDown;
      EXPECT_TRUE(NearPixel(s, x, y, CrossAt)) << "open-loop pole " << p << " at " << x << "," << y;
      const std::pair<int, int> pixel{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
      if (std::find(crossPixels.begin(), crossPixels.end(), pixel) == crossPixels.end()) crossPixels.push_back(pixel);
    }
    for (const Complex& p : core::lab::ClosedLoopPoles(model, c.gains)) {
      const double x = scale.zeroX + p.real() * scale.pixelsAcross, y = scale.zeroY - p.imag() * scale.pixelsDown;
      EXPECT_TRUE(NearPixel(s, x, y, RingAt)) << "closed-loop pole " << p << " at " << x << "," << y;
    }
    // And no x anywhere else: the double pole at the origin is one x, with a small 2 up to its
    // right (the lesson's superscript: a bar, a diagonal down to the left, a bar).
    EXPECT_EQ(CrossesOnThePlot(s), static_cast<int>(crossPixels.size()));
    const int x0 = *scale.imaginaryAxisX, y0 = *scale.realAxisY;
    for (int dx = 5; dx <= 8; ++dx) {
      EXPECT_EQ(s.Pixel(x0 + dx, y0 - 8), kMagenta) << dx;
      EXPECT_EQ(s.Pixel(x0 + dx, y0 - 4), kMagenta) << dx;
    }
    EXPECT_EQ(s.Pixel(x0 + 7, y0 - 6), kMagenta);
    EXPECT_NE(s.Pixel(x0 + 5, y0 - 6), kMagenta);
  }
}

TEST(PolePlane, TheStableHalfIsFilledAndNamedAndTheLegendSaysWhatIsWhat) {
  GameMachine m;
  m.pc.FunctionKeyLineOff();
  DrawPolePlane(m.pc, {}, core::lab::LessonGains());
  const pc::Screen& s = m.pc.screen();
  const ReadScale scale = ReadTheScale(s);
  ASSERT_TRUE(scale.imaginaryAxisX.has_value());
  const int axis = *scale.imaginaryAxisX;
  // Near the bottom of the frame, away from the poles and the words.
  const int y = kPlotBottom - 10;
  for (const int x : {kPlotLeft + 1, kPlotLeft + 30, axis - 1}) EXPECT_EQ(s.Pixel(x, y), kCyan) << x;
  for (const int x : {axis + 1, axis + 30, kPlotRight - 1}) EXPECT_EQ(s.Pixel(x, y), 0) << x;
  EXPECT_EQ(GraphicsTextAt(s, 1, 8, 26), "I POLI SUL PIANO COMPLESSO");
  EXPECT_EQ(GraphicsTextAt(s, 4, 7, 7), "stabile");
  EXPECT_EQ(GraphicsTextAt(s, 4, 29, 9), "instabile");
  EXPECT_EQ(GraphicsTextAt(s, 2, 1, 8), "Im (1/s)");
  EXPECT_EQ(GraphicsTextAt(s, 22, 33, 8), "Re (1/s)");
  EXPECT_EQ(GraphicsTextAt(s, 23, 4, 13), "anello aperto");
  EXPECT_EQ(GraphicsTextAt(s, 23, 23, 13), "anello chiuso");
  EXPECT_EQ(GraphicsTextAt(s, 24, 4, 29), "stabile: parte reale negativa");
  // The legend's symbols are the plot's.
  EXPECT_TRUE(CrossAt(s, 12, 22 * 8 + 3));
  EXPECT_TRUE(RingAt(s, 164, 22 * 8 + 3));
  EXPECT_EQ(s.Pixel(12, 23 * 8 + 3), kCyan);
  // Nothing needs saying under the legend.
  EXPECT_EQ(GraphicsTextAt(s, 25, 1, 40), std::string(40, ' '));
}

TEST(PolePlane, InZTheSampledLoopsPolesAreDrawnWithTheUnitCircleAndItsStableDisk) {
  // A law placed in z: the eigenvalues of Ad + bd k' (or, with the delay, of the loop of the
  // force one check late: seven), and of Ad, each where the printed scale says, the disk inside
  // the unit circle filled.
  const core::lab::PolePlacement placed =
      core::lab::PlaceDiscretePoles({}, {{{0.8, 0.1}, {0.8, -0.1}, {0.7, 0}, {-0.3, 0}, {0.2, 0}, {0.9, 0}}});
  ASSERT_TRUE(placed.Ok());
  const core::lab::SampledModel sampled = core::lab::SampleModel(core::lab::Linearise({}));
  for (const bool delayed : {false, true}) {
    SCOPED_TRACE(delayed ? "delayed" : "at once");
    GameMachine m;
    m.pc.FunctionKeyLineOff();
    DrawPolePlane(m.pc, {}, placed.gains, PlaneOptions{true, delayed});
    const pc::Screen& s = m.pc.screen();
    KeepShot(s, delayed ? "poles-in-z-delayed" : "poles-in-z");
    const ReadScale scale = ReadTheScale(s);
    ASSERT_TRUE(scale.realAxisY.has_value());
    ASSERT_TRUE(scale.imaginaryAxisX.has_value());
    EXPECT_NEAR(*scale.imaginaryAxisX, scale.zeroX, 0.5);
    EXPECT_NEAR(scale.pixelsDown * 6 / 5, scale.pixelsAcross, 1e-9);
    const auto at = [&](const Complex& z) {
      return std::pair{scale.zeroX + z.real() * scale.pixelsAcross, scale.zeroY - z.imag() * scale.pixelsDown};
    };
    const core::lab::LoopSpectrum closed =
        delayed ? core::lab::DelayedLoop(sampled, placed.gains) : core::lab::SampledLoop(sampled, placed.gains);
    EXPECT_EQ(closed.eigenvalues.size(), delayed ? 7u : 6u);
    for (const Complex& z : closed.eigenvalues) {
      const auto [x, y] = at(z);
      EXPECT_TRUE(NearPixel(s, x, y, RingAt)) << "closed-loop pole " << z;
    }
    for (const Complex& z : core::lab::Eigenvalues(sampled.Ad)) {
      const auto [x, y] = at(z);
      EXPECT_TRUE(NearPixel(s, x, y, CrossAt)) << "open-loop pole " << z;
    }
    // Inside the circle the stable colour, outside none, and the circle itself in white.
    const auto [inX, inY] = at({0.05, 0.6});
    EXPECT_EQ(s.Pixel(static_cast<int>(inX), static_cast<int>(inY)), kCyan);
    const auto [outX, outY] = at({-1.1, 0.4});
    ASSERT_GT(outX, kPlotLeft);
    EXPECT_EQ(s.Pixel(static_cast<int>(outX), static_cast<int>(outY)), 0);
    const auto [edgeX, edgeY] = at({std::sqrt(0.5), -std::sqrt(0.5)});
    EXPECT_TRUE(NearPixel(s, edgeX, edgeY,
                          [](const pc::Screen& screen, int x, int y) { return screen.Pixel(x, y) == kWhite; }));
    EXPECT_EQ(GraphicsTextAt(s, 1, 5, 31), "I POLI DEL CICLO CAMPIONATO (z)");
    EXPECT_EQ(GraphicsTextAt(s, 2, 1, 4), "Im z");
    EXPECT_EQ(GraphicsTextAt(s, 22, 37, 4), "Re z");
    EXPECT_EQ(GraphicsTextAt(s, 23, 23, 18), delayed ? "chiuso, in ritardo" : "anello chiuso     ");
    EXPECT_EQ(GraphicsTextAt(s, 24, 4, 29), "stabile: nel cerchio, |z| < 1");
  }
}

TEST(PolePlane, APoleFarOffTheOthersIsDrawnAtTheEdgeWithAnArrowAndWrittenBelow) {
  GameMachine m;
  m.pc.FunctionKeyLineOff();
  DrawPolePlane(m.pc, {}, PlacedGains({{{-300, 0}, {-2, -1}, {-2, 1}, {-3, 0}, {-4, 0}, {-5, 0}}}));
  const pc::Screen& s = m.pc.screen();
  KeepShot(s, "poles-off-scale");
  EXPECT_EQ(GraphicsTextAt(s, 25, 1, 21), "fuori scala: o -300  ");
  const ReadScale scale = ReadTheScale(s);
  ASSERT_GT(scale.pixelsAcross, 0);
  // The others still fill the plot: the scale is the one for them alone.
  EXPECT_GT(scale.pixelsAcross * 6.8, 36);
  // On the real axis, by the left edge: the ring and the arrow's tip on the frame.
  const int y = static_cast<int>(std::lround(scale.zeroY));
  EXPECT_TRUE(NearPixel(s, kPlotLeft + 9, y, RingAt));
  EXPECT_EQ(s.Pixel(kPlotLeft + 2, y), kWhite);
  EXPECT_EQ(s.Pixel(kPlotLeft + 4, y - 2), kWhite);
  EXPECT_EQ(s.Pixel(kPlotLeft + 4, y + 2), kWhite);
}

TEST(PolePlane, WhatCannotBeComputedIsSaid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ModelParameters noMass;
  noMass.mass1 = 0;
  Vector6 badGains = core::lab::LessonGains();
  badGains(2) = nan;
  struct Case {
    ModelParameters parameters;
    Vector6 gains;
    std::string message;
    int crosses;
  } cases[] = {
      {noMass, core::lab::LessonGains(), "parametri del modello non validi", 0},
      {{}, badGains, "guadagni non validi: solo anello aperto", 5},
  };
  for (const Case& c : cases) {
    GameMachine m;
    m.pc.FunctionKeyLineOff();
    DrawPolePlane(m.pc, c.parameters, c.gains);
    EXPECT_EQ(GraphicsTextAt(m.pc.screen(), 25, 1, static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(CrossesOnThePlot(m.pc.screen()), c.crosses);
  }
}

TEST(PolePlane, ThePageWaitsForAKeyPressedAfterItIsShown) {
  GameMachine m("b\n");
  m.pc.FunctionKeyLineOff();
  m.pc.keyboard().Type(pc::Key::Character('a'));  // typed before: it does not pass the page
  ShowPolePlane(m.pc, {}, core::lab::LessonGains());
  ASSERT_EQ(m.frontend.typed.size(), 1u);
  EXPECT_EQ(GraphicsTextAt(m.frontend.typed[0].screen, 1, 8, 26), "I POLI SUL PIANO COMPLESSO");
  EXPECT_TRUE(m.ScriptUsedUp());
}

// --- The scale ---

std::vector<Complex> GameAndLessonPoles() {
  const core::lab::LinearModel model = core::lab::Linearise({});
  std::vector<Complex> poles;
  for (const Complex& p : core::lab::OpenLoopPoles(model)) poles.push_back(p);
  for (const Complex& p : core::lab::ClosedLoopPoles(model, core::lab::LessonGains())) poles.push_back(p);
  return poles;
}

template <typename T>
std::vector<T> With(std::vector<T> items, std::initializer_list<T> more) {
  items.insert(items.end(), more);
  return items;
}

TEST(PlaneScale, FitsEveryPoleButTheFarOnesWithTheOriginInside) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<Complex> poles;
    double tick;
    std::vector<bool> off;
  } cases[] = {
      {"the game and the lesson", GameAndLessonPoles(), 2.5, std::vector<bool>(12, false)},
      {"one far pole", With<Complex>(GameAndLessonPoles(), {{-300, 0}}), 2.5,
       With<bool>(std::vector<bool>(12, false), {true})},
      {"not finite", With<Complex>(GameAndLessonPoles(), {{nan, 0}, {0, inf}}), 2.5,
       With<bool>(std::vector<bool>(12, false), {true, true})},
      {"all at the origin", std::vector<Complex>(6, 0.0), 1, std::vector<bool>(6, false)},
      {"all fast",
       With<Complex>(GameAndLessonPoles(), {{-500, 0}, {-501, 0}, {-502, 0}, {-503, 0}, {-504, 0}, {-505, 0}}), 100,
       std::vector<bool>(18, false)},
      {"a far pair", With<Complex>(GameAndLessonPoles(), {{-200, 300}, {-200, -300}}), 2.5,
       With<bool>(std::vector<bool>(12, false), {true, true})},
      {"far from the origin alone", {{0, 0}, {0, 0}, {-40, 0}}, 10, {false, false, false}},
      {"tall", {{-1, 50}, {-1, -50}, {-20, 0}}, 25, {false, false, false}},
      {"small", {{-0.03, 0.01}, {-0.03, -0.01}, {0.02, 0}}, 0.01, {false, false, false}},
      {"too far for the largest tick", {{-1e5, 0}, {1e5, 0}, {-2e5, 0}}, 1000, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaneScale scale = ChoosePlaneScale(c.poles);
    EXPECT_DOUBLE_EQ(scale.tick, c.tick);
    EXPECT_EQ(scale.offScale, c.off);
    EXPECT_DOUBLE_EQ(scale.PixelsPerUnitAcross(), scale.PixelsPerUnitDown() * 6 / 5);
    // The origin and every pole on the scale at least 7 pixels inside the frame.
    EXPECT_GE(scale.zeroX, kPlotLeft + 7);
    EXPECT_LE(scale.zeroX, kPlotRight - 7);
    for (std::size_t i = 0; i < c.poles.size(); ++i) {
      if (scale.offScale[i]) continue;
      EXPECT_GE(scale.X(c.poles[i].real()), kPlotLeft + 7) << c.poles[i];
      EXPECT_LE(scale.X(c.poles[i].real()), kPlotRight - 7) << c.poles[i];
      EXPECT_GE(scale.Y(c.poles[i].imag()), kPlotTop + 7) << c.poles[i];
      EXPECT_LE(scale.Y(c.poles[i].imag()), kPlotBottom - 7) << c.poles[i];
    }
  }
}

TEST(PlaneScale, TheSmallestTickThatFitsIsChosen) {
  // The game's open loop and the lesson's law span -8.45 to 6.81 across and 4.12 up: 2.5 a tick
  // fits them in 220 of the 255 pixels, 2 a tick would need 275.
  const PlaneScale scale = ChoosePlaneScale(GameAndLessonPoles());
  const auto poles = GameAndLessonPoles();
  double low = 0, high = 0;
  for (const Complex& p : poles) {
    low = std::min(low, p.real());
    high = std::max(high, p.real());
  }
  EXPECT_GT((high - low) / 2.0 * 36, (kPlotRight - kPlotLeft) - 16);
  EXPECT_EQ(scale.tick, 2.5);
  // Centred: as much room on either side.
  EXPECT_NEAR(scale.X(low) - kPlotLeft, kPlotRight - scale.X(high), 1);
}

}  // namespace
}  // namespace lab
