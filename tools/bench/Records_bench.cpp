// The cost of a game's record: the CSV text of a short game (stabilised after 59 checks) and of
// a game of 160 s (3202 checks), and keeping it (text, temporary file, sync, its new name, the
// folder's listing), in a folder that fills up or one full already. Reports the record's size
// in bytes.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "app/FolderRecordStore.h"
#include "app/MainSequence.h"
#include "core/Run.h"
#include "frontends/posix/PosixFileStore.h"
#include "records/Record.h"
#include "records/RecordFile.h"
#include "records/RecordKeeper.h"

namespace {

// A game's log as the run makes it: the lesson's law typed to four decimals of kgf, for the
// whole 160 s or until the pendulum is stabilised.
core::RunLog GameLog(bool toTheTimeLimit) {
  core::RunLog log;
  app::SetInitialModelState(log.start);
  log.start.runMode = core::RunMode::Game;
  core::RunState run = core::StartRun(log.start);
  for (;;) {
    const core::RunEnd end = core::Check(log.start, run, true);
    log.checks.push_back({run.hundredthsCount / 5, run.t, run.x, false, 0, {}});
    if (end != core::RunEnd::None && !(toTheTimeLimit && end == core::RunEnd::Stabilised)) {
      log.end = end;
      break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", core::ControlLaw(core::kLessonGains, run.x) / 9.8);
    std::string typed(text);
    typed.resize(std::min<std::size_t>(typed.size(), 6));
    log.checks.back().hasForce = true;
    log.checks.back().typedKgp = typed;
    log.checks.back().forceN = core::KilogramsForceToNewtons(std::stof(typed));
    if (core::Advance(log.start, run, log.checks.back().forceN) == core::RunEnd::TimeLimit) {
      log.end = core::RunEnd::TimeLimit;
      break;
    }
  }
  log.hundredthsCount = run.hundredthsCount;
  return log;
}

records::RunRecord RecordOf(const core::RunLog& log) {
  return records::RecordOfRun(log, records::Mode::Game, "Ada", records::GamePointsFor(log.end, log.hundredthsCount),
                              {2026, 12, 24, 15, 4, 22});
}

void RecordText(benchmark::State& state) {
  const core::RunLog log = GameLog(state.range(0) != 0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = records::FormatRecord(RecordOf(log));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["checks"] = static_cast<double>(log.checks.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RecordText)->Arg(0)->Arg(1)->ArgNames({"160s"})->Unit(benchmark::kMicrosecond);

// A record kept as the game keeps it, in a folder of the temporary directory that holds up to
// the limit of records (the oldest removed as the newest come). With full, the folder holds the
// limit of short games' records from the start: each record kept then reads the start of every
// record there and removes the oldest.
void KeepRecord(benchmark::State& state) {
  const core::RunLog log = GameLog(state.range(0) != 0);
  std::random_device random;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("palindreto-bench-" + std::to_string(random()));
  pc::posix::PosixFileStore files(folder.parent_path());
  app::FolderRecordStore store(files, folder.filename().string());
  std::string errors;
  records::RecordKeeper keeper(store, [&errors](std::string_view line) { errors += std::string(line) + "\n"; });
  records::RunRecord record = RecordOf(log);
  int second = 0;
  const auto keep = [&](records::RunRecord& kept) {
    kept.when.minute = second / 60 % 60;
    kept.when.hour = second / 3600 % 24;
    kept.when.second = second++ % 60;
    if (!keeper.Keep(kept)) state.SkipWithError(errors.c_str());
  };
  if (state.range(1) != 0) {
    records::RunRecord shortGame = RecordOf(GameLog(false));
    for (int i = 0; i < records::kKeptRecords; ++i) keep(shortGame);
  }
  for (auto _ : state) keep(record);
  state.counters["checks"] = static_cast<double>(log.checks.size());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(KeepRecord)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"160s", "full"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
