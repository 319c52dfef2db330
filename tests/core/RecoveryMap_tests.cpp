// The map of recovery: the game's start in it, the full model's smaller map, the cells as runs,
// the same map row by row and across threads.
#include <cmath>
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
