// CPU of the whole program run headless, inside one process: what tools/bench-whole-run.sh runs
// (start-up without the tune, the introduction, one game that falls under zero forces, the end
// questions, the lesson from its cover to its closing screen, the end), without the process's
// start and the shell around it. The game's record is written, its folder in memory where there
// is one; with or without the screens.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/FolderRecordStore.h"
#include "app/Program.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"

namespace {

std::string WholeRunKeys() {
  std::string keys = "@0 a\nk\nk\nk\nMario{Enter}\n";
  for (int force = 0; force < 11; ++force) keys += "0{Enter}\n";
  keys += "k\nN{Enter}\nN{Enter}\nS{Enter}\n";
  for (int page = 0; page < 10; ++page) keys += "k\n";  // the cover, seven pages, after the run, the end
  return keys + "N{Enter}\n";
}

std::filesystem::path RunFolder() {
  const std::filesystem::path top = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  return top / ("palindreto-bench-run-" + std::to_string(getpid()));
}

// Arguments: screens written (1) or not (0).
void WholeProgramRun(benchmark::State& state) {
  const bool screens = state.range(0) != 0;
  const std::filesystem::path folder = RunFolder();
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  std::string error;
  const auto script = pc::headless::ParseKeyScript(WholeRunKeys(), &error);
  if (!script) state.SkipWithError(error.c_str());
  int status = 0;
  double virtualMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every run enters the same first place and writes its screens afresh.
    std::filesystem::copy_file(std::filesystem::path(PALINDRETO_DATA_DIR) / "classgio", folder / "classgio",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder / "partite");
    std::filesystem::remove_all(folder / "screens");
    state.ResumeTiming();
    pc::headless::Options options;
    options.script = *script;
    options.soundLogPath = (folder / "sound.log").string();
    if (screens) options.screensFolder = (folder / "screens").string();
    options.startTimeOfDaySeconds = 14 * 3600 + 25 * 60 + 37;
    pc::headless::HeadlessFrontend frontend;
    if (!frontend.Open(std::move(options), &error)) state.SkipWithError(error.c_str());
    pc::posix::PosixFileStore files(folder);
    app::FolderRecordStore records(files);
    status = app::RunProgram(frontend, files, &records);
    virtualMs = frontend.NowMs();
  }
  if (status != 0) state.SkipWithError("the program did not come to its end");
  state.counters["virtual_ms"] = virtualMs;
  state.SetLabel(screens ? "screens as PNG" : "sound log only");
  std::filesystem::remove_all(folder);
}
BENCHMARK(WholeProgramRun)->ArgName("screens")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
