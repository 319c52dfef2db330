// Entry point of Il Palindreto: reads the command line and runs the game on its frontend.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DataFolders.h"
#include "app/Program.h"
#include "app/Version.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/headless/ScriptFile.h"
#include "frontends/posix/PosixFileStore.h"
#ifdef PALINDRETO_DESKTOP
#include "frontends/sdl/SdlFrontend.h"
#endif

namespace {

constexpr int kCommandLineStatus = 2;
constexpr int kOutputFailedStatus = 4;  // headless: a screen or the sound log could not be written
constexpr int kNoWindowStatus = 1;

int RunHeadless(const app::CommandLine& line) {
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
  std::string error;
  const auto folders = app::HeadlessFolders(line.dataFolder, &error);
  if (!folders) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
  options.screensFolder = line.screensFolder;
  options.soundLogPath = line.soundLogPath;
  options.startTimeOfDaySeconds = line.timeOfDaySeconds.value_or(app::LocalTimeOfDaySeconds());
  pc::headless::HeadlessFrontend frontend;
  if (!frontend.Open(std::move(options), &error)) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
  pc::posix::PosixFileStore files(folders->own, folders->resources, folders->ownOnly);
  const int status = app::RunProgram(frontend, files);
  // Screens or a sound log that could not be written outweigh whatever ended the program.
  return frontend.outputFailed() ? kOutputFailedStatus : status;
}

int RunDesktop(const app::CommandLine& line) {
  std::string error;
  const auto resources = app::FindResourceFolder(app::BuiltInResourcePlaces(line.dataFolder), &error);
  if (!resources) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
#ifdef PALINDRETO_DESKTOP
  pc::sdl::Options options;
  options.fullScreen = !line.window;
  options.startTimeOfDaySeconds = app::LocalTimeOfDaySeconds();
  // For the benchmark: when the first frame was shown and when the program first waited for a key.
  if (const char* trace = std::getenv("PALINDRETO_TRACE")) options.tracePath = trace;
  pc::sdl::SdlFrontend frontend;
  if (!frontend.Open(options, &error)) {
    std::cerr << "palindreto: " << error << "\n(senza uno schermo, avvialo con --headless)\n";
    return kNoWindowStatus;
  }
  std::string problem;
  const app::DataFolders folders = app::DesktopFolders(*resources, &problem);
  pc::posix::PosixFileStore files(folders.own, folders.resources, folders.ownOnly);
  return app::RunProgram(frontend, files, problem);
#else
  std::cerr << "palindreto: questa versione non ha la finestra: avviala con --headless\n";
  return kCommandLineStatus;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    std::cerr << "palindreto: " << error << "\n" << app::kUsage << "(palindreto --help per l'aiuto)\n";
    return kCommandLineStatus;
  }
  if (line->help) {
    std::cout << app::kUsage << app::kOptionsHelp << app::FoldersHelp();
    return 0;
  }
  if (line->version) {
    std::cout << "palindreto " << app::kVersion << "\n";
    return 0;
  }
  if (line->headless) return RunHeadless(*line);
  return RunDesktop(*line);
}
