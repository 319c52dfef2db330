// The class server's work for one submitted game, on one core: the record read, the run computed
// again, the game kept in SQLite or in PostgreSQL (a synchronous commit; PostgreSQL on a cluster of
// its own, on a Unix socket) and placed in the class's ranking.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/wait.h>

#include "server/Classroom.h"
#include "server/PgStore.h"
#include "server/SqliteStore.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs tools/pg-cluster.sh with arguments; its output's last line, or "" when it failed.
std::string PgCluster(const std::string& arguments) {
  FILE* pipe = popen(("bash " PALINDRETO_PG_CLUSTER_SCRIPT " " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[512];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, count);
  const int status = pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out.substr(out.rfind('\n') + 1) : "";
}

// A PostgreSQL of the benchmark's own, synced to the disk as a school's, for the process's life.
struct Postgres {
  testing_support::TempFolder folder;
  std::string uri = PgCluster("start " + (folder / "pg").string() + " durable");
  ~Postgres() { PgCluster("remove " + (folder / "pg").string()); }
};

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

void Submit(benchmark::State& state, const std::string& csv, bool postgres) {
  testing_support::TempFolder folder;
  std::unique_ptr<server::Store> store;
  if (postgres) {
    static Postgres cluster;
    if (cluster.uri.empty()) {
      state.SkipWithError("PostgreSQL (tools/pg-cluster.sh) does not start here");
      return;
    }
    store = std::make_unique<server::PgStore>(cluster.uri);
  } else {
    store = std::make_unique<server::SqliteStore>((folder / "classe.db").string());
  }
  server::Classroom classroom(*store, server::UtcNow, nullptr);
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

void BM_SubmitThreeSecondGame(benchmark::State& state) { Submit(state, ShortGame(), false); }
void BM_SubmitTimeLimitGame(benchmark::State& state) { Submit(state, LongGame(), false); }
void BM_SubmitThreeSecondGamePostgres(benchmark::State& state) { Submit(state, ShortGame(), true); }
void BM_SubmitTimeLimitGamePostgres(benchmark::State& state) { Submit(state, LongGame(), true); }
BENCHMARK(BM_SubmitThreeSecondGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitTimeLimitGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitThreeSecondGamePostgres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubmitTimeLimitGamePostgres)->Unit(benchmark::kMillisecond);

}  // namespace
