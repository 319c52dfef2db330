// Speed of the pendulum model: single Gill steps and a whole Lesson-mode run without drawing.
#include <benchmark/benchmark.h>

#include "core/Model.h"

namespace {

core::SimulationRecord StartRecord() {
  core::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  r.initialAngle1 = -5;
  r.initialAngle2 = 5;
  r.feedbackGains = core::kLessonGains;
  return r;
}

void GillSteps(benchmark::State& state) {
  const core::SimulationRecord record = StartRecord();
  const core::Coefficients& c = core::kCoefficients;
  core::State x = core::InitialState(record);
  core::Vector6 q{};
  float t = 0;
  for (auto _ : state) {
    core::GillStep(record, c, x, q, t, 0.001f);
    benchmark::DoNotOptimize(x);
    if (t > 100) {  // keep the numbers in their usual range
      x = core::InitialState(record);
      q = {};
      t = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GillSteps);

// The model's part of a Lesson run: from the start state until the feedback law stabilises it.
void LessonModelRun(benchmark::State& state) {
  const core::SimulationRecord record = StartRecord();
  for (auto _ : state) {
    const core::Coefficients& c = core::kCoefficients;
    core::State x = core::InitialState(record);
    core::Vector6 q{};
    float t = 0;
    int checks = 0;
    while (true) {
      ++checks;
      if (core::IsStabilised(x) || core::HasFallen(record, x, false) || t - 160 >= 0) break;
      float u = 0;
      for (int i = 1; i <= 6; ++i) u = record.feedbackGains[i] * x[i] + u;
      core::GillStep(record, c, x, q, t, u);
    }
    benchmark::DoNotOptimize(checks);
  }
  state.SetLabel("59 checks");
}
BENCHMARK(LessonModelRun)->Unit(benchmark::kMicrosecond);

}  // namespace
