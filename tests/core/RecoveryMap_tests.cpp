// The map of recovery: the game's start in it, the full model's smaller map, the cells as
// measured for many laws, the cells as runs, the same map row by row and across threads.
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

#include "core/RecoveryMap.h"

namespace core::lab {
namespace {

// The cell whose range holds an angle.
int CellOf(double from, double to, int cells, double angle) {
  return static_cast<int>(std::floor((angle - from) / (to - from) * cells));
}

RecoveryMap Computed(const RecoveryMapSettings& s, int threads) {
  RecoveryMap map(s);
  map.ComputeRest(threads);
  return map;
}

TEST(RecoveryMap, HoldsTheGamesStartAsStabilisedForTheLessonsLawOnBothModels) {
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    RecoveryMapSettings s;
    s.run.model = model;
    const RecoveryMap map = Computed(s, 0);
    const int column = CellOf(s.angle1From, s.angle1To, s.columns, -5);
    const int row = CellOf(s.angle2From, s.angle2To, s.rows, 5);
    EXPECT_EQ(map.At(column, row).end, RunEnd::Stabilised);
    // (+5 lies on the edge between two rows; the cell above it is taken)
    EXPECT_LE(std::abs(ColumnAngle(s, column) + 5), 0.5 * 30 / 64);
    EXPECT_LE(std::abs(RowAngle(s, row) - 5), 0.5 * 30 / 48);
    // A map whose cell centres fall on -5 and +5 exactly: the game's own start, checks and all.
    RecoveryMapSettings exact = s;
    exact.angle1From = -15.5;
    exact.angle1To = 15.5;
    exact.columns = 31;
    exact.angle2From = -15.5;
    exact.angle2To = 15.5;
    exact.rows = 31;
    EXPECT_EQ(ColumnAngle(exact, 10), -5);
    EXPECT_EQ(RowAngle(exact, 20), 5);
    EXPECT_EQ(CellOutcome(exact, 10, 20),
              (RunOutcome{RunEnd::Stabilised, FallTest::None, model == ModelKind::Linear ? 59 : 54}));
  }
}

TEST(RecoveryMap, OfTheFullModelIsSmallerForLargeStarts) {
  // Measured for the lesson's law over +-15 degrees, 64 x 48: 1664 cells recover on the linear
  // model, 1026 on the full one.
  RecoveryMapSettings s;
  const RecoveryMap linear = Computed(s, 0);
  s.run.model = ModelKind::Nonlinear;
  const RecoveryMap full = Computed(s, 0);
  EXPECT_EQ(linear.StabilisedCount(), 1664);
  EXPECT_EQ(full.StabilisedCount(), 1026);
  // Within a degree and a half both recover everywhere.
  RecoveryMapSettings small;
  small.angle1From = small.angle2From = -1.5;
  small.angle1To = small.angle2To = 1.5;
  small.columns = small.rows = 8;
  EXPECT_EQ(Computed(small, 0).StabilisedCount(), 64);
  small.run.model = ModelKind::Nonlinear;
  EXPECT_EQ(Computed(small, 0).StabilisedCount(), 64);
  // Far out, where the linear model still recovers, the full one mostly does not.
  int linearOnly = 0, fullOnly = 0;
  for (int row = 0; row < s.rows; ++row) {
    for (int column = 0; column < s.columns; ++column) {
      const bool l = linear.At(column, row).end == RunEnd::Stabilised;
      const bool f = full.At(column, row).end == RunEnd::Stabilised;
      linearOnly += l && !f;
      fullOnly += f && !l;
    }
  }
  EXPECT_GT(linearOnly, 3 * fullOnly);
}

Vector6 Gains(double k1, double k2, double k3, double k4, double k5, double k6) {
  Vector6 gains;
  gains << k1, k2, k3, k4, k5, k6;
  return gains;
}

// A digest of every cell's outcome (FNV-1a, row by row): one cell that ends otherwise, or at
// another check, changes it.
std::uint64_t Digest(const RecoveryMap& map) {
  std::uint64_t digest = 14695981039346656037u;
  const auto mix = [&digest](int value) {
    for (int byte = 0; byte < 4; ++byte) {
      digest ^= (static_cast<std::uint32_t>(value) >> (8 * byte)) & 0xFFu;
      digest *= 1099511628211u;
    }
  };
  for (int row = 0; row < map.Settings().rows; ++row) {
    for (int column = 0; column < map.Settings().columns; ++column) {
      const RunOutcome& cell = map.At(column, row);
      mix(static_cast<int>(cell.end));
      mix(static_cast<int>(cell.fall));
      mix(cell.checks);
    }
  }
  return digest;
}

TEST(RecoveryMap, HasTheCellsMeasuredForManyLawsOptionsAndBothModels) {
  // Measured on maps of 32 x 24 cells; the gains of an LQR design (the default weights) and of
  // poles at -2 to -4.5, for the game's pendulum and for one on the moon, as designed then.
  // The full model with the force rounded as typed is not here: rounding to a hundredth makes
  // a difference in the last bit of a state another force, so its cells follow every rounding
  // of the arithmetic (they differed between the desktop's and the browser's sines).
  const Vector6 lqr = Gains(-28.284271247500214, -48.693424337272617, 412.94609688015208, -17.349194625005993,
                            -785.64742067101599, -195.56060879029678);
  const Vector6 poles = Gains(-4.9198250728862938, -9.7966992919634848, 210.13017492711342, 9.7033007080370801,
                              -268.93079446064104, -62.874505414411217);
  const Vector6 moonLqr = Gains(-28.284271249054882, -125.71989149396359, 141.45371126926989, -226.02237738594795,
                                -586.58170294752381, -446.55260835420449);
  const ModelParameters game{}, moon{1.62, 2, 1, 0.5, 3, 0.25};
  struct Case {
    const char* name;
    ModelKind model;
    Vector6 gains;
    double degrees;  // the map spans +-this on both rods
    ModelParameters parameters;
    double forceLimitKgp;
    bool typed, delayed, trackLimit;
    int substeps;
    int stabilised;
    std::uint64_t digest;
  };
  const ModelKind linear = ModelKind::Linear, full = ModelKind::Nonlinear;
  const Case cases[] = {
      {"the lesson's law", linear, LessonGains(), 15, game, INFINITY, false, false, true, 8, 418, 0x2b6ed209bdde4805},
      {"the lesson's law", full, LessonGains(), 15, game, INFINITY, false, false, true, 8, 256, 0x190ecbde9e773245},
      {"+-40 degrees", linear, LessonGains(), 40, game, INFINITY, false, false, true, 8, 74, 0xdd086300e438c6e5},
      {"+-40 degrees", full, LessonGains(), 40, game, INFINITY, false, false, true, 8, 42, 0x137b0f9c391e7975},
      {"LQR within 9 kgp", linear, lqr, 15, game, 9, false, false, true, 8, 410, 0x94609169b7aba135},
      {"LQR within 9 kgp", full, lqr, 15, game, 9, false, false, true, 8, 368, 0x0b4721677ec60aa5},
      {"slow poles a check late", linear, poles, 15, game, INFINITY, false, true, true, 8, 24, 0x7cf639061ec4d9e5},
      {"slow poles a check late", full, poles, 15, game, INFINITY, false, true, true, 8, 24, 0x59302198a636f475},
      {"no track limit, +-90", linear, LessonGains(), 90, game, INFINITY, false, false, false, 8, 242,
       0x2bc71c4ad1d241a5},
      {"no track limit, +-90", full, LessonGains(), 90, game, INFINITY, false, false, false, 8, 12, 0x63ee768fec658e05},
      {"the moon, its LQR", linear, moonLqr, 30, moon, INFINITY, false, false, true, 8, 60, 0x219b9f171627d091},
      {"the moon, its LQR", full, moonLqr, 30, moon, INFINITY, false, false, true, 8, 42, 0x30f591fe8a4f2525},
      {"four sub-steps", full, LessonGains(), 15, game, INFINITY, false, false, true, 4, 256, 0xcd5987671e1229c5},
      {"LQR as typed", linear, lqr, 15, game, INFINITY, true, false, true, 8, 446, 0x0fe7ca7532445085},
  };
  for (const Case& c : cases) {
    RecoveryMapSettings s;
    s.columns = 32;
    s.rows = 24;
    s.angle1From = s.angle2From = -c.degrees;
    s.angle1To = s.angle2To = c.degrees;
    s.run.model = c.model;
    s.run.gains = c.gains;
    s.run.parameters = c.parameters;
    s.run.forceLimitKgp = c.forceLimitKgp;
    s.run.roundAsTyped = c.typed;
    s.run.delayOneCheck = c.delayed;
    s.run.trackLimit = c.trackLimit;
    s.run.substeps = c.substeps;
    const RecoveryMap map = Computed(s, 0);
    const char* model = c.model == linear ? "linear" : "full";
    EXPECT_EQ(map.StabilisedCount(), c.stabilised) << c.name << ", " << model;
    EXPECT_EQ(Digest(map), c.digest) << c.name << ", " << model << ": 0x" << std::hex << Digest(map);
  }
}

TEST(RecoveryMap, EveryCellIsTheRunFromItsCentre) {
  RecoveryMapSettings s;
  s.columns = 7;
  s.rows = 5;
  s.angle1From = -20;
  s.angle1To = 10;
  s.angle2From = 12;
  s.angle2To = -6;  // a range may run downwards
  s.run.forceLimitKgp = 9;
  for (ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    s.run.model = model;
    const RecoveryMap map = Computed(s, 1);
    for (int row = 0; row < s.rows; ++row) {
      for (int column = 0; column < s.columns; ++column) {
        LabRunOptions o = s.run;
        o.start = {0, 0, -20 + (column + 0.5) * 30.0 / 7, 0, 12 - (row + 0.5) * 18.0 / 5, 0};
        EXPECT_EQ(map.At(column, row), RunOutcomeOf(o)) << column << ", " << row;
        EXPECT_EQ(map.At(column, row), CellOutcome(s, column, row));
        EXPECT_GT(map.At(column, row).checks, 0);
      }
    }
  }
}

TEST(RecoveryMap, IsTheSameRowByRowAndOnAnyNumberOfThreads) {
  RecoveryMapSettings s;
  s.columns = 16;
  s.rows = 12;
  s.run.model = ModelKind::Nonlinear;
  RecoveryMap byRows(s);
  EXPECT_EQ(byRows.RowsDone(), 0);
  EXPECT_FALSE(byRows.Done());
  for (int row = 1; row <= s.rows; ++row) {
    byRows.ComputeNextRow();
    EXPECT_EQ(byRows.RowsDone(), row);
  }
  EXPECT_TRUE(byRows.Done());
  byRows.ComputeNextRow();  // nothing more to do
  EXPECT_EQ(byRows.RowsDone(), s.rows);
  for (int threads : {0, 1, 2, 3, 8, 64}) {
    const RecoveryMap map = Computed(s, threads);
    EXPECT_TRUE(map.Done());
    for (int row = 0; row < s.rows; ++row) {
      for (int column = 0; column < s.columns; ++column) {
        ASSERT_EQ(map.At(column, row), byRows.At(column, row)) << threads << " threads, " << column << ", " << row;
      }
    }
  }
  // A few rows first, the rest across threads.
  RecoveryMap mixed(s);
  mixed.ComputeNextRow();
  mixed.ComputeNextRow();
  mixed.ComputeRest(4);
  EXPECT_TRUE(mixed.Done());
  EXPECT_EQ(mixed.StabilisedCount(), byRows.StabilisedCount());
  EXPECT_GT(byRows.StabilisedCount(), 0);
  EXPECT_LT(byRows.StabilisedCount(), s.columns * s.rows);
}

TEST(RecoveryMap, CountsOnlyTheRowsDone) {
  RecoveryMapSettings s;
  s.angle1From = s.angle2From = -1;
  s.angle1To = s.angle2To = 1;
  s.columns = 4;
  s.rows = 3;
  RecoveryMap map(s);
  EXPECT_EQ(map.StabilisedCount(), 0);
  map.ComputeNextRow();
  EXPECT_EQ(map.StabilisedCount(), 4);
  map.ComputeRest(1);
  EXPECT_EQ(map.StabilisedCount(), 12);
}

TEST(RecoveryMapSettings, AreValidOnlyWithRangesAndCells) {
  struct Case {
    const char* name;
    double from1, to1, from2, to2;
    int columns, rows;
    bool valid;
  };
  const Case cases[] = {
      {"the default", -15, 15, -15, 15, 64, 48, true},
      {"one cell", 1, 2, 3, 4, 1, 1, true},
      {"downward ranges", 15, -15, 10, -10, 64, 48, true},
      {"an empty range", 5, 5, -15, 15, 64, 48, false},
      {"a range not a number", NAN, 15, -15, 15, 64, 48, false},
      {"an infinite range", -15, 15, -INFINITY, 15, 64, 48, false},
      {"no columns", -15, 15, -15, 15, 0, 48, false},
      {"negative rows", -15, 15, -15, 15, 64, -1, false},
      {"as many cells as allowed", -15, 15, -15, 15, 1024, 1024, true},
      {"too many cells", -15, 15, -15, 15, 1025, 1024, false},
      {"a product past the integers", -15, 15, -15, 15, 1 << 20, 1 << 20, false},
  };
  for (const Case& c : cases) {
    RecoveryMapSettings s;
    s.angle1From = c.from1;
    s.angle1To = c.to1;
    s.angle2From = c.from2;
    s.angle2To = c.to2;
    s.columns = c.columns;
    s.rows = c.rows;
    EXPECT_EQ(SettingsAreValid(s), c.valid) << c.name;
  }
}

TEST(CellAngles, AreTheCentresOfEqualCells) {
  RecoveryMapSettings s;
  s.angle1From = -16;
  s.angle1To = 16;
  s.columns = 64;
  s.angle2From = 12;
  s.angle2To = -12;
  s.rows = 48;
  EXPECT_EQ(ColumnAngle(s, 0), -15.75);
  EXPECT_EQ(ColumnAngle(s, 63), 15.75);
  EXPECT_EQ(ColumnAngle(s, 32), 0.25);
  EXPECT_EQ(RowAngle(s, 0), 11.75);
  EXPECT_EQ(RowAngle(s, 47), -11.75);
}

}  // namespace
}  // namespace core::lab
