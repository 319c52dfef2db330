// Speed of the laboratory's runs: a 64 x 48 map of recovery of the lesson's law over +-15
// degrees on the game's linear model and on the full model, on one thread and on several; a
// single run. The designs' own are in Design_bench.cpp.
#include <benchmark/benchmark.h>
#include <thread>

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

}  // namespace
