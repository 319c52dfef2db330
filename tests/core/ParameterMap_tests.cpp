// The map of robustness: the factors of its cells, the nominal cell, its cells as the runs they
// stand for, the same map by rows and across threads, and the lesson's law's region of rod 1's
// length and sphere 2's mass against an independent computation.
#include <gtest/gtest.h>
#include <string>

#include "core/ParameterMap.h"

namespace core::lab {
namespace {

TEST(ParameterMapSettings, AreValidOnlyWithTwoParametersPositiveRangesAndCells) {
  struct Case {
    const char* name;
    PendulumParameter across, down;
    double acrossFrom, acrossTo, downFrom, downTo;
    int columns, rows;
    bool valid;
  };
  using P = PendulumParameter;
  const Case cases[] = {
      {"the default", P::Length1, P::Mass2, 0.5, 1.5, 0.5, 1.5, 64, 48, true},
      {"downward ranges", P::CartMass, P::Mass1, 2, 0.1, 3, 0.5, 10, 10, true},
      {"one parameter twice", P::Mass2, P::Mass2, 0.5, 1.5, 0.5, 1.5, 64, 48, false},
      {"a factor of 0", P::Length1, P::Mass2, 0, 1.5, 0.5, 1.5, 64, 48, false},
      {"a negative factor", P::Length1, P::Mass2, 0.5, 1.5, -0.5, 1.5, 64, 48, false},
      {"an empty range", P::Length1, P::Mass2, 1, 1, 0.5, 1.5, 64, 48, false},
      {"a factor that is no number", P::Length1, P::Mass2, 0.5, NAN, 0.5, 1.5, 64, 48, false},
      {"an infinite factor", P::Length1, P::Mass2, 0.5, 1.5, 0.5, INFINITY, 64, 48, false},
      {"no rows", P::Length1, P::Mass2, 0.5, 1.5, 0.5, 1.5, 64, 0, false},
      {"too many cells", P::Length1, P::Mass2, 0.5, 1.5, 0.5, 1.5, 1025, 1024, false},
  };
  for (const Case& c : cases) {
    ParameterMapSettings s;
    s.across = c.across;
    s.down = c.down;
    s.acrossFrom = c.acrossFrom;
    s.acrossTo = c.acrossTo;
    s.downFrom = c.downFrom;
    s.downTo = c.downTo;
    s.columns = c.columns;
    s.rows = c.rows;
    EXPECT_EQ(SettingsAreValid(s), c.valid) << c.name;
  }
}

TEST(ParameterMap, ItsCellsAreTheRunsOnTheirPendulums) {
  ParameterMapSettings s;
  s.across = PendulumParameter::Length2;
  s.down = PendulumParameter::CartMass;
  s.acrossFrom = 0.5;
  s.acrossTo = 2.5;
  s.downFrom = 2;
  s.downTo = 1;
  s.columns = 8;
  s.rows = 4;
  s.run.factors.mass1 = 1.1;  // the other parameters' factors stay
  EXPECT_EQ(ColumnFactor(s, 0), 0.625);
  EXPECT_EQ(ColumnFactor(s, 7), 2.375);
  EXPECT_EQ(RowFactor(s, 0), 1.875);
  EXPECT_EQ(RowFactor(s, 3), 1.125);
  const LabRunOptions o = CellOptions(s, 2, 1);
  EXPECT_EQ(o.factors.length2, 1.125);
  EXPECT_EQ(o.factors.cartMass, 1.625);
  EXPECT_EQ(o.factors.mass1, 1.1);
  EXPECT_EQ(o.factors.length1, 1);
  // On either model: the full model's cells are run side by side, each lane its own pendulum.
  for (const ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    s.run.model = model;
    ParameterMap map(s);
    map.ComputeRest(1);
    for (int row = 0; row < s.rows; ++row) {
      for (int column = 0; column < s.columns; ++column) {
        EXPECT_EQ(map.At(column, row), RunOutcomeOf(CellOptions(s, column, row)))
            << static_cast<int>(model) << ": " << column << ", " << row;
      }
    }
  }
}

TEST(ParameterMap, IsTheSameByRowsAndAcrossThreads) {
  ParameterMapSettings s;
  s.columns = 16;
  s.rows = 12;
  s.run.observed = false;
  for (const ModelKind model : {ModelKind::Linear, ModelKind::Nonlinear}) {
    s.run.model = model;
    ParameterMap byRows(s);
    while (!byRows.Done()) byRows.ComputeNextRow();
    for (const int threads : {1, 3, 8, 0}) {
      ParameterMap map(s);
      map.ComputeNextRow();
      map.ComputeRest(threads);
      ASSERT_TRUE(map.Done());
      for (int row = 0; row < s.rows; ++row) {
        for (int column = 0; column < s.columns; ++column) {
          ASSERT_EQ(map.At(column, row), byRows.At(column, row))
              << static_cast<int>(model) << ", " << threads << ": " << column << ", " << row;
        }
      }
    }
  }
}

TEST(ParameterMap, TheLessonsLawHoldsRod1WithinASixthOfItsLengthWhateverSphere2Weighs) {
  // The game's arithmetic in NumPy's single precision, cell by cell, from the game's start
  // (tools/observer_reference.py): over rod 1's length and sphere 2's mass, 0.5 to 1.5 each in
  // 16 x 12 cells, the lesson's law stabilises the columns of 0.84 to 1.16 times rod 1's length
  // and no other, for every mass of sphere 2.
  ParameterMapSettings s;
  s.columns = 16;
  s.rows = 12;
  ParameterMap map(s);
  map.ComputeRest(0);
  EXPECT_EQ(map.StabilisedCount(), 60);
  const std::string row = "......sssss.....";
  for (int r = 0; r < s.rows; ++r) {
    std::string cells;
    for (int column = 0; column < s.columns; ++column) {
      cells += map.At(column, r).end == RunEnd::Stabilised ? 's' : '.';
    }
    EXPECT_EQ(cells, row) << "row " << r;
  }
  const std::optional<MapCell> nominal = NominalCell(s);
  ASSERT_TRUE(nominal.has_value());
  EXPECT_EQ(*nominal, (MapCell{8, 6}));
  EXPECT_EQ(map.At(nominal->column, nominal->row).end, RunEnd::Stabilised);
}

TEST(NominalCell, IsTheCellThatHoldsTheDesignsPendulum) {
  struct Case {
    const char* name;
    double acrossFrom, acrossTo, downFrom, downTo;
    int columns, rows;
    std::optional<MapCell> cell;
  };
  const Case cases[] = {
      {"the default", 0.5, 1.5, 0.5, 1.5, 64, 48, MapCell{32, 24}},
      {"off centre", 0.75, 1.75, 0.15, 1.15, 10, 10, MapCell{2, 8}},
      {"downward", 1.5, 0.5, 2, 0, 4, 4, MapCell{2, 2}},
      {"at the far edge", 0.5, 1, 0.5, 1, 5, 5, MapCell{4, 4}},
      {"beyond the range", 1.1, 2, 0.5, 1.5, 10, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    ParameterMapSettings s;
    s.acrossFrom = c.acrossFrom;
    s.acrossTo = c.acrossTo;
    s.downFrom = c.downFrom;
    s.downTo = c.downTo;
    s.columns = c.columns;
    s.rows = c.rows;
    EXPECT_EQ(NominalCell(s), c.cell) << c.name;
  }
}

TEST(PendulumParameter, EachHasItsFactorAndItsName) {
  ParameterFactors f;
  double value = 2;
  for (const PendulumParameter p : kPendulumParameters) {
    FactorOf(f, p) = value;
    EXPECT_EQ(FactorOf(f, p), value);
    EXPECT_FALSE(ParameterName(p).empty());
    value += 1;
  }
  EXPECT_EQ(f, (ParameterFactors{2, 3, 4, 5, 6}));
  EXPECT_EQ(ParameterName(PendulumParameter::Mass2), "massa sfera 2");
}

}  // namespace
}  // namespace core::lab
