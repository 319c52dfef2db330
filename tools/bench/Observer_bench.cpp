// Speed of the law on an observer's estimate: a trial of the lesson's law with and without an
// observer (Luenberger's at twice the lesson's poles, the default Kalman filter) and the default
// noise, on both models, per check and per run; the map of robustness over rod 1's length and
// sphere 2's mass against the map of start angles, 64 x 48 cells each; the observers' designs.
#include <benchmark/benchmark.h>
#include <thread>

#include "core/Observer.h"
#include "core/ParameterMap.h"
#include "core/RecoveryMap.h"

namespace {

using core::lab::LabRunOptions;

// 0: the law on the state; 1: on Luenberger's estimate; 2: on the Kalman filter's.
LabRunOptions TrialOf(int64_t observer, int64_t model) {
  LabRunOptions o;
  o.model = model == 0 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  if (observer == 0) return o;
  const core::lab::ObserverDesign d =
      observer == 1
          ? core::lab::PlaceObserverPolesInS({}, {-9.6, -9.8, -10, -10.2, -10.4, -10.6})
          : core::lab::DesignKalmanFilter({}, core::lab::NoiseSettings{}, core::lab::kDefaultAccelerationWeight);
  o.observed = true;
  o.observerGains = core::lab::ToGameObserverGains(d.gains);
  o.noise.seed = 1;  // Luenberger's runs to the time limit (3202 checks), Kalman's stabilises at the 883rd
  return o;
}

const char* const kObserverNames[] = {"state", "luenberger", "kalman", "state+force", "luenberger, faint noise"};

// A trial as the laboratory makes one, every check kept (kept 1), or its outcome alone (kept 0).
// The runs differ in length (the law on the state stabilises at the 59th check, on an estimate
// with noise it goes on for hundreds of checks), so the measure to compare is the time per check,
// "check" (an inverse rate). "faint noise" is Luenberger's observer with sensors of 1e-9 m and
// 1e-9 degrees: all its work and all its draws on the very run of the law on the state, to the
// same 59th check; "state+force" the law on the state pushed by a random force of 0.2 kgp, a
// run as long as the Kalman filter's, which keeps as many checks.
void TrialWithObserver(benchmark::State& state) {
  const int64_t which = state.range(0);
  LabRunOptions o = TrialOf(which >= 3 ? which - 3 : which, state.range(1));
  if (which == 3) {
    o.noise.disturbanceKgp = 0.2;
    o.noise.seed = 10;  // 1053 checks, as long as the Kalman filter's run (1022)
  }
  if (which == 4) o.noise.positionMetres = o.noise.angle1Degrees = o.noise.angle2Degrees = 1e-9;
  const bool kept = state.range(2) != 0;
  std::size_t checks = 0;
  for (auto _ : state) {
    if (kept) {
      const core::lab::LabRun run = core::lab::RunLaw(o);
      checks = run.samples.size();
      benchmark::DoNotOptimize(run.samples.data());
    } else {
      const core::lab::RunOutcome outcome = core::lab::RunOutcomeOf(o);
      checks = static_cast<std::size_t>(outcome.checks);
      benchmark::DoNotOptimize(checks);
    }
  }
  state.counters["checks"] = static_cast<double>(checks);
  state.counters["check"] = benchmark::Counter(static_cast<double>(checks) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::string(kObserverNames[state.range(0)]) + (state.range(1) == 0 ? ", linear" : ", full") +
                 (kept ? ", kept" : ", outcome"));
}
BENCHMARK(TrialWithObserver)
    ->ArgNames({"observer", "model", "kept"})
    ->ArgsProduct({{0, 4, 3, 1, 2}, {0}, {0, 1}})
    ->Args({0, 1, 1})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// The two maps of the lesson's law, 64 x 48 cells: of start angles over +-15 degrees (0) and of
// rod 1's length and sphere 2's mass over 0.5 to 1.5 (1). Their cells' runs differ in length
// (the parameter map's falls are short), so "check" gives the time per check of either.
template <typename Map, typename Settings>
void ComputeMap(benchmark::State& state, const Settings& s, int threads) {
  int stabilised = 0;
  double checks = 0;
  for (auto _ : state) {
    Map map(s);
    map.ComputeRest(threads);
    stabilised = map.StabilisedCount();
    benchmark::DoNotOptimize(stabilised);
    checks = 0;
    for (int row = 0; row < s.rows; ++row) {
      for (int column = 0; column < s.columns; ++column) checks += map.At(column, row).checks;
    }
  }
  state.counters["stabilised_cells"] = stabilised;
  state.counters["checks"] = checks;
  state.counters["check"] = benchmark::Counter(checks * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: the map (0 start angles, 1 parameters), the model (0 linear, 1 full), the threads
// (0: as many as the machine has).
void Map64x48(benchmark::State& state) {
  const auto model = state.range(1) == 0 ? core::lab::ModelKind::Linear : core::lab::ModelKind::Nonlinear;
  const int threads = static_cast<int>(state.range(2));
  if (state.range(0) == 0) {
    core::lab::RecoveryMapSettings s;
    s.run.model = model;
    ComputeMap<core::lab::RecoveryMap>(state, s, threads);
  } else {
    core::lab::ParameterMapSettings s;
    s.run.model = model;
    ComputeMap<core::lab::ParameterMap>(state, s, threads);
  }
  state.counters["threads"] = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  state.SetLabel(std::string(state.range(0) == 0 ? "start angles" : "parameters") +
                 (state.range(1) == 0 ? ", linear" : ", full"));
}
BENCHMARK(Map64x48)
    ->ArgNames({"map", "model", "threads"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 0, 4})
    ->Args({1, 0, 4})
    ->Args({0, 1, 4})
    ->Args({1, 1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void DesignTheObserver(benchmark::State& state) {
  for (auto _ : state) {
    const core::lab::ObserverDesign d =
        state.range(0) == 0
            ? core::lab::PlaceObserverPolesInS({}, {-9.6, -9.8, -10, -10.2, -10.4, -10.6})
            : core::lab::DesignKalmanFilter({}, core::lab::NoiseSettings{}, core::lab::kDefaultAccelerationWeight);
    benchmark::DoNotOptimize(d.gains.data());
  }
  state.SetLabel(state.range(0) == 0 ? "luenberger" : "kalman");
}
BENCHMARK(DesignTheObserver)->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
