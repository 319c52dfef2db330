// Speed of the laboratory's designs: pole placement in s and in z, the LQR of the linear model
// and of the sampled loop over the range of weights a page accepts, the sampled model and the
// report of a law's loops.
#include <benchmark/benchmark.h>

#include "core/Lqr.h"
#include "core/PolePlacement.h"
#include "core/Sampled.h"

namespace {

using core::lab::LqrWeights;

// The weights by their argument: 0 the default, 1 Q = I and r = 1e-8, 2 Q = I and r = 1e8,
// 3 the stiffest, Q = 1e8 I and r = 1e-8.
LqrWeights WeightsOf(int64_t which) {
  if (which == 0) return core::lab::DefaultLqrWeights();
  LqrWeights w;
  const double q = which == 3 ? 1e8 : 1;
  w.state = {q, q, q, q, q, q};
  w.force = which == 2 ? 1e8 : 1e-8;
  return w;
}

const char* const kWeightNames[] = {"default", "r=1e-8", "r=1e8", "q=1e8,r=1e-8"};

void DesignTheLqr(benchmark::State& state) {
  const LqrWeights w = WeightsOf(state.range(0));
  for (auto _ : state) {
    const core::lab::LqrDesign d = core::lab::DesignLqr({}, w);
    benchmark::DoNotOptimize(d.gains.data());
  }
  state.SetLabel(kWeightNames[state.range(0)]);
}
BENCHMARK(DesignTheLqr)->ArgName("weights")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// As it was named before the range of weights: the default weights.
void DesignTheDefaultLqr(benchmark::State& state) {
  for (auto _ : state) {
    const core::lab::LqrDesign d = core::lab::DesignLqr({}, core::lab::DefaultLqrWeights());
    benchmark::DoNotOptimize(d.gains.data());
  }
}
BENCHMARK(DesignTheDefaultLqr)->Unit(benchmark::kMicrosecond);

void DesignTheDiscreteLqr(benchmark::State& state) {
  const LqrWeights w = WeightsOf(state.range(0));
  for (auto _ : state) {
    const core::lab::DiscreteLqrDesign d = core::lab::DesignDiscreteLqr({}, w);
    benchmark::DoNotOptimize(d.gains.data());
  }
  state.SetLabel(kWeightNames[state.range(0)]);
}
BENCHMARK(DesignTheDiscreteLqr)->ArgName("weights")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void PlaceTheLessonsPoles(benchmark::State& state) {
  for (auto _ : state) {
    const core::lab::PolePlacement p = core::lab::PlacePoles({}, {-4.8, -4.9, -5.0, -5.1, -5.2, -5.3});
    benchmark::DoNotOptimize(p.gains.data());
  }
}
BENCHMARK(PlaceTheLessonsPoles)->Unit(benchmark::kMicrosecond);

void PlaceTheLessonsPolesInZ(benchmark::State& state) {
  const core::lab::Poles z = core::lab::MapPolesToZ({-4.8, -4.9, -5.0, -5.1, -5.2, -5.3});
  for (auto _ : state) {
    const core::lab::PolePlacement p = core::lab::PlaceDiscretePoles({}, z);
    benchmark::DoNotOptimize(p.gains.data());
  }
}
BENCHMARK(PlaceTheLessonsPolesInZ)->Unit(benchmark::kMicrosecond);

void SampleTheModel(benchmark::State& state) {
  const core::lab::LinearModel m = core::lab::Linearise({});
  for (auto _ : state) {
    const core::lab::SampledModel s = core::lab::SampleModel(m);
    benchmark::DoNotOptimize(s.Ad.data());
  }
}
BENCHMARK(SampleTheModel)->Unit(benchmark::kMicrosecond);

// What a design page computes for a law beside its gains: the continuous, sampled and delayed
// loops' eigenvalues.
void ReportTheLessonsLoop(benchmark::State& state) {
  for (auto _ : state) {
    const core::lab::LoopReport r = core::lab::ReportLoop({}, core::lab::LessonGains());
    benchmark::DoNotOptimize(r.sampled.spectralRadius);
  }
}
BENCHMARK(ReportTheLessonsLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
