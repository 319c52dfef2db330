// Entry point of Il Palindreto: reads the command line and runs the game on its frontend.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/frontends/headless/HeadlessFrontend.h"
#include "platform/frontends/headless/ScriptFile.h"
#ifdef PALINDRETO_DESKTOP
#include "platform/frontends/sdl/SdlFrontend.h"
#endif

namespace {

constexpr int kCommandLineStatus = 2;
constexpr int kOutputFailedStatus = 4;  // headless: a screen or the sound log could not be written
constexpr int kNoWindowStatus = 1;

int RunHeadless(const game::CommandLine& line) {
  pc::headless::Options options;
  if (!line.keysPath.empty()) {
    std::string error;
    auto script = pc::headless::ReadKeyScriptFile(line.keysPath, &error);
    if (!script) {
      std::cerr << "palindreto: " << error << "\n";
      return kCommandLineStatus;
    }
    options.script = std::move(*script);
  }
  options.screensFolder = line.screensFolder;
  options.soundLogPath = line.soundLogPath;
  options.startTimeOfDaySeconds = line.timeOfDaySeconds.value_or(game::LocalTimeOfDaySeconds());
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  if (!frontend.Open(std::move(options), &error)) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
  const int status = game::RunProgram(frontend);
  // Screens or a sound log that could not be written outweigh whatever ended the program.
  return frontend.outputFailed() ? kOutputFailedStatus : status;
}

int RunDesktop(const game::CommandLine& line) {
#ifdef PALINDRETO_DESKTOP
  pc::sdl::Options options;
  options.fullScreen = !line.window;
  options.startTimeOfDaySeconds = game::LocalTimeOfDaySeconds();
  // For the benchmark: when the first frame was shown and when the program first waited for a key.
  if (const char* trace = std::getenv("PALINDRETO_TRACE")) options.tracePath = trace;
  pc::sdl::SdlFrontend frontend;
  std::string error;
  if (!frontend.Open(options, &error)) {
    std::cerr << "palindreto: " << error << "\n(without a display, run it with --headless)\n";
    return kNoWindowStatus;
  }
  return game::RunProgram(frontend);
#else
  (void)line;
  std::cerr << "palindreto: the desktop window is not available in this build; run it with --headless\n";
  return kCommandLineStatus;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = game::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    std::cerr << "palindreto: " << error << "\n" << game::kUsage;
    return kCommandLineStatus;
  }
  if (line->headless) return RunHeadless(*line);
  return RunDesktop(*line);
}
