// Speed of the laboratory's maths: a 64 x 48 map of recovery of the lesson's law over +-15
// degrees on the game's linear model and on the full model, on one thread and on several; a
// single run; a pole placement and an LQR design.
#include <benchmark/benchmark.h>
#include <thread>

#include "core/Lqr.h"
#include "core/PolePlacement.h"
#include "core/RecoveryMap.h"

namespace {

// Arguments: the model (0 linear, 1 full) and the threads (0: as many as the machine has).
void RecoveryMap64x48(benchmark::State& state) {
  core::lab::RecoveryMapSettings s;
  s.run.model = state.range(0) == 0 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  const int threads = static_cast<int>(state.range(1));
  int stabilised = 0;
  for (auto _ : state) {
    core::lab::RecoveryMap map(s);
    map.ComputeRest(threads);
    stabilised = map.StabilisedCount();
    benchmark::DoNotOptimize(stabilised);
  }
  state.counters["stabilised_cells"] = stabilised;
  state.counters["threads"] = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  state.SetLabel(state.range(0) == 0 ? "linear" : "full");
}
BENCHMARK(RecoveryMap64x48)
    ->ArgNames({"model", "threads"})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({0, 8})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({1, 8})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void LessonRunWithSamples(benchmark::State& state) {
  core::lab::LabRunOptions o;
  o.model = state.range(0) == 0 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  for (auto _ : state) {
    const core::lab::LabRun run = core::lab::RunLaw(o);
    benchmark::DoNotOptimize(run.samples.data());
  }
  state.SetLabel(state.range(0) == 0 ? "linear" : "full");
}
BENCHMARK(LessonRunWithSamples)->ArgName("model")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PlaceTheLessonsPoles(benchmark::State& state) {
  for (auto _ : state) {
    const core::lab::PolePlacement p = core::lab::PlacePoles({}, {-4.8, -4.9, -5.0, -5.1, -5.2, -5.3});
    benchmark::DoNotOptimize(p.gains.data());
  }
}
BENCHMARK(PlaceTheLessonsPoles)->Unit(benchmark::kMicrosecond);

void DesignTheDefaultLqr(benchmark::State& state) {
  for (auto _ : state) {
    const core::lab::LqrDesign d = core::lab::DesignLqr({}, core::lab::DefaultLqrWeights());
    benchmark::DoNotOptimize(d.gains.data());
  }
}
BENCHMARK(DesignTheDefaultLqr)->Unit(benchmark::kMicrosecond);

}  // namespace
