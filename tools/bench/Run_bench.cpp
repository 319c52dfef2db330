// Speed of whole runs in headless mode, drawing and tones included: a Lesson run from its start
// to its return, and the start-up's Demo fall. Reports the virtual time each run represents.
#include <benchmark/benchmark.h>

#include <string>

#include "app/Game.h"
#include "app/MainSequence.h"
#include "platform/frontends/headless/HeadlessFrontend.h"
#include "sim/Run.h"

namespace {

void HeadlessRun(benchmark::State& state, game::RunMode mode) {
  double virtualMs = 0;
  for (auto _ : state) {
    pc::headless::HeadlessFrontend frontend;
    std::string error;
    if (!frontend.Open({}, &error)) state.SkipWithError(error.c_str());
    pc::Pc machine(frontend);
    game::Game game(machine);
    game::SetInitialModelState(game);
    game.record.runMode = mode;
    if (mode == game::RunMode::Lesson) game.record.feedbackGains = game.lessonGains;
    game::RunSimulation(game);
    virtualMs = frontend.NowMs();
    benchmark::DoNotOptimize(game.record.hundredthsCount);
  }
  state.counters["virtual_ms"] = virtualMs;
}

void LessonRunHeadless(benchmark::State& state) { HeadlessRun(state, game::RunMode::Lesson); }
BENCHMARK(LessonRunHeadless)->Unit(benchmark::kMillisecond);

void DemoRunHeadless(benchmark::State& state) { HeadlessRun(state, game::RunMode::Demo); }
BENCHMARK(DemoRunHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
