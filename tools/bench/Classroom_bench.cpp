// The class server's work for one submitted game, on one core: the record read, the run computed
// again, the game kept in SQLite (a synchronous commit) and placed in the class's ranking.
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>

#include "server/Classroom.h"
#include "server/SqliteStore.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/TempFolder.h"

namespace {

// A game of about 3 s: the lesson's law typed to two decimals, stabilised at 2.95 s.
std::string ShortGame() { return testing_support::PlayedGame("Ada", testing_support::LawTypedTo(2)); }

// A game of 160 s: the law typed with a tenth of a kgp added and taken away in turn, which keeps
// the pendulum up but never at rest, to the time limit.
std::string LongGame() {
  const testing_support::TypedForce law = testing_support::LawTypedTo(2);
  return testing_support::PlayedGame("Ada", [law](const core::State& x, int check) {
    const float kgp = std::stof(law(x, check)) + (check % 2 == 0 ? 0.3f : -0.3f);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", kgp);
    return std::string(text);
  });
}

void Submit(benchmark::State& state, const std::string& csv) {
  testing_support::TempFolder folder;
  server::SqliteStore store((folder / "classe.db").string());
  server::Classroom classroom(store, server::UtcNow, nullptr);
  int n = 0;
  std::string outcome;
  for (auto _ : state) {
    // Each game goes to a class of its own, or it would be a copy of the one before.
    state.PauseTiming();
    const std::string code = classroom.CreateClass("3B")->code;
    state.ResumeTiming();
    const server::SubmitAnswer answer =
        classroom.Submit(server::Submission{code, "Ada", "record-" + std::to_string(n++), csv});
    if (answer.status != server::SubmitStatus::Accepted) state.SkipWithError(answer.message.c_str());
    outcome = answer.game.outcome;
  }
  state.SetLabel(outcome + ", " + std::to_string(csv.size() / 1024) + " kB");
  state.SetItemsProcessed(state.iterations());
}

void BM_SubmitThreeSecondGame(benchmark::State& state) { Submit(state, ShortGame()); }
void BM_SubmitTimeLimitGame(benchmark::State& state) { Submit(state, LongGame()); }
BENCHMARK(BM_SubmitThreeSecondGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitTimeLimitGame)->Unit(benchmark::kMillisecond);

}  // namespace
