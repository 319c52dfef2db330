// Speed of the laboratory's pages as a student meets them, headless: the map of recovery of the
// lesson's law, 64 x 48 cells over +-15 degrees, from the first answer of its form to the Esc
// on the finished map (the form, the frame, each row computed, drawn with the progress bar and
// the keyboard polled, the cursor), on the game's model and on the full one, on the page's thread
// alone and on several; the page of the poles drawn, in s and in z; and the loops a design page
// computes.
#include <benchmark/benchmark.h>
#include <string>
#include <thread>

#include "core/PolePlacement.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "lab/DesignTable.h"
#include "lab/Laboratory.h"
#include "lab/PolePlane.h"
#include "lab/RecoveryMapPage.h"

namespace {

// Arguments: the model (0 linear, 1 full) and the threads (0: as many as the machine has).
void RecoveryMapPage64x48(benchmark::State& state) {
  const bool linear = state.range(0) == 0;
  const int threads = static_cast<int>(state.range(1));
  std::string error;
  const auto script = pc::headless::ParseKeyScript(
      std::string("{Enter}\n{Enter}\n{Enter}\n{Enter}\n") + (linear ? "1" : "2") + "{Enter}\n{Enter}\n{Esc}\n", &error);
  if (!script) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    pc::headless::HeadlessFrontend frontend;
    pc::headless::Options options;
    options.script = *script;
    if (!frontend.Open(options, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    pc::posix::PosixFileStore files{};
    pc::Pc machine(frontend, files);
    machine.FunctionKeyLineOff();
    lab::MapChoices choices;
    lab::ShowRecoveryMap(
        machine, {}, core::lab::LessonGains(), choices, [](const core::lab::LabRunOptions&) { return true; }, threads);
    benchmark::DoNotOptimize(machine.screen().memory().data());
  }
  state.counters["threads"] = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  state.SetLabel(linear ? "linear" : "full");
}
BENCHMARK(RecoveryMapPage64x48)
    ->ArgNames({"model", "threads"})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PolePlanePage(benchmark::State& state) {
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  if (!frontend.Open({}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  pc::posix::PosixFileStore files{};
  pc::Pc machine(frontend, files);
  machine.FunctionKeyLineOff();
  for (auto _ : state) {
    lab::DrawPolePlane(machine, {}, core::lab::LessonGains());
    benchmark::DoNotOptimize(machine.screen().memory().data());
  }
}
BENCHMARK(PolePlanePage)->Unit(benchmark::kMicrosecond);

// The z plane of a law placed in z: the sampled model, its loop's eigenvalues, the unit disk.
void PolePlanePageInZ(benchmark::State& state) {
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  if (!frontend.Open({}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  pc::posix::PosixFileStore files{};
  pc::Pc machine(frontend, files);
  machine.FunctionKeyLineOff();
  const core::lab::Vector6 gains = core::lab::PlaceDiscretePoles({}, core::lab::MapPolesToZ(lab::LessonPoles())).gains;
  const bool delayed = state.range(0) != 0;
  for (auto _ : state) {
    lab::DrawPolePlane(machine, {}, gains, lab::PlaneOptions{true, delayed});
    benchmark::DoNotOptimize(machine.screen().memory().data());
  }
}
BENCHMARK(PolePlanePageInZ)->ArgName("delayed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a design page computes of a law: both loops' eigenvalues, each paired with its row (the
// delayed loop's seven among six rows).
void DesignPageLoops(benchmark::State& state) {
  const bool delayed = state.range(0) != 0;
  const lab::AskedPoles asked{lab::LessonPoles(), std::nullopt};
  for (auto _ : state) {
    const lab::LoopColumns columns = lab::ColumnsOf({}, core::lab::LessonGains(), delayed, asked);
    benchmark::DoNotOptimize(columns.spectralRadius);
  }
}
BENCHMARK(DesignPageLoops)->ArgName("delayed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
