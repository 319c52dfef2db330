// Entry point of Il Palindreto: reads the command line and runs the game on its frontend.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/PosixRecordStore.h"
#include "app/Program.h"
#include "app/RecordCommands.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#ifdef PALINDRETO_DESKTOP
#include "frontends/sdl/SdlFrontend.h"
#endif

namespace {

constexpr int kCommandLineStatus = 2;
constexpr int kNoWindowStatus = 1;
constexpr int kBadRecordStatus = 1;

// What runs on the frontend: the game, with its records unless they are turned off, or a replay.
int RunOn(pc::Frontend& frontend, const app::CommandLine& line, const std::optional<records::RunRecord>& replay) {
  if (replay) return app::RunReplay(frontend, *replay, line.replayPath);
  const std::filesystem::path folder = ".";
  app::PosixRecordStore store(folder / records::kRecordsFolder);
  return app::RunProgram(frontend, folder, line.noRecords ? nullptr : &store);
}

int RunHeadless(const app::CommandLine& line, const std::optional<records::RunRecord>& replay) {
  pc::headless::Options options;
  if (!line.keysPath.empty()) {
    std::ifstream in(line.keysPath, std::ios::binary);
    if (!in) {
      std::cerr << "palindreto: cannot read the key script " << line.keysPath << "\n";
      return kCommandLineStatus;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto script = pc::headless::ParseKeyScript(text, &error);
    if (!script) {
      std::cerr << "palindreto: " << line.keysPath << ": " << error << "\n";
      return kCommandLineStatus;
    }
    options.script = std::move(*script);
  }
  options.screensFolder = line.screensFolder;
  options.soundLogPath = line.soundLogPath;
  options.startTimeOfDaySeconds = line.timeOfDaySeconds.value_or(app::LocalTimeOfDaySeconds());
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  if (!frontend.Open(std::move(options), &error)) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
  return RunOn(frontend, line, replay);
}

int RunDesktop(const app::CommandLine& line, const std::optional<records::RunRecord>& replay) {
#ifdef PALINDRETO_DESKTOP
  pc::sdl::Options options;
  options.fullScreen = !line.window;
  options.startTimeOfDaySeconds = app::LocalTimeOfDaySeconds();
  // For the benchmark: when the first frame was shown and when the program first waited for a key.
  if (const char* trace = std::getenv("PALINDRETO_TRACE")) options.tracePath = trace;
  pc::sdl::SdlFrontend frontend;
  std::string error;
  if (!frontend.Open(options, &error)) {
    std::cerr << "palindreto: " << error << "\n(without a display, run it with --headless)\n";
    return kNoWindowStatus;
  }
  return RunOn(frontend, line, replay);
#else
  (void)line;
  (void)replay;
  std::cerr << "palindreto: the desktop window is not available in this build; run it with --headless\n";
  return kCommandLineStatus;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    std::cerr << "palindreto: " << error << "\n" << app::kUsage;
    return kCommandLineStatus;
  }
  if (!line->verifyPath.empty()) return app::VerifyCommand(line->verifyPath, std::cout, std::cerr);
  if (!line->plotPath.empty()) return app::PlotCommand(line->plotPath, line->plotOutPath, std::cout, std::cerr);
  std::optional<records::RunRecord> replay;
  if (!line->replayPath.empty()) {
    replay = app::LoadRecord(line->replayPath, &error);
    if (!replay) {
      std::cerr << "palindreto: " << error << "\n";
      return kBadRecordStatus;
    }
  }
  if (line->headless) return RunHeadless(*line, replay);
  return RunDesktop(*line, replay);
}
