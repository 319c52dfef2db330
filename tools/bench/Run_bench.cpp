// Speed of whole runs in headless mode, drawing and tones included: a Lesson run from its start
// to its return, and the start-up's Demo fall. Reports the virtual time each run represents.
#include <benchmark/benchmark.h>
#include <string>

#include "app/MainSequence.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Game.h"
#include "game/Run.h"

namespace {

void HeadlessRun(benchmark::State& state, core::RunMode mode) {
  double virtualMs = 0;
  for (auto _ : state) {
    pc::headless::HeadlessFrontend frontend;
    std::string error;
    if (!frontend.Open({}, &error)) state.SkipWithError(error.c_str());
    pc::posix::PosixFileStore machineFiles{};
    pc::Pc machine(frontend, machineFiles);
    game::Game game(machine);
    app::SetInitialModelState(game.record);
    game.record.runMode = mode;
    if (mode == core::RunMode::Lesson) game.record.feedbackGains = core::kLessonGains;
    game::RunSimulation(game.pc, game.record);
    virtualMs = frontend.NowMs();
    benchmark::DoNotOptimize(game.record.hundredthsCount);
  }
  state.counters["virtual_ms"] = virtualMs;
}

void LessonRunHeadless(benchmark::State& state) { HeadlessRun(state, core::RunMode::Lesson); }
BENCHMARK(LessonRunHeadless)->Unit(benchmark::kMillisecond);

void DemoRunHeadless(benchmark::State& state) { HeadlessRun(state, core::RunMode::Demo); }
BENCHMARK(DemoRunHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
