// Entry point of Il Palindreto: reads the command line and runs the game on its frontend.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DataFolders.h"
#include "app/Program.h"
#include "app/Version.h"
#include "platform/frontends/headless/HeadlessFrontend.h"
#include "platform/frontends/headless/KeyScript.h"
#ifdef PALINDRETO_DESKTOP
#include "platform/frontends/sdl/SdlFrontend.h"
#endif

namespace {

constexpr int kCommandLineStatus = 2;
constexpr int kNoWindowStatus = 1;

int RunHeadless(const game::CommandLine& line) {
  pc::headless::Options options;
  if (!line.keysPath.empty()) {
    std::ifstream in(line.keysPath, std::ios::binary);
    if (!in) {
      std::cerr << "palindreto: impossibile leggere il file dei tasti " << line.keysPath << "\n";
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
  std::string error;
  const auto folders = game::HeadlessFolders(line.dataFolder, &error);
  if (!folders) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
  options.screensFolder = line.screensFolder;
  options.soundLogPath = line.soundLogPath;
  options.startTimeOfDaySeconds = line.timeOfDaySeconds.value_or(game::LocalTimeOfDaySeconds());
  pc::headless::HeadlessFrontend frontend;
  if (!frontend.Open(std::move(options), &error)) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
  return game::RunProgram(frontend, *folders);
}

int RunDesktop(const game::CommandLine& line) {
  std::string error;
  const auto resources = game::FindResourceFolder(game::BuiltInResourcePlaces(line.dataFolder), &error);
  if (!resources) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLineStatus;
  }
#ifdef PALINDRETO_DESKTOP
  pc::sdl::Options options;
  options.fullScreen = !line.window;
  options.startTimeOfDaySeconds = game::LocalTimeOfDaySeconds();
  // For the benchmark: when the first frame was shown and when the program first waited for a key.
  if (const char* trace = std::getenv("PALINDRETO_TRACE")) options.tracePath = trace;
  pc::sdl::SdlFrontend frontend;
  if (!frontend.Open(options, &error)) {
    std::cerr << "palindreto: " << error << "\n(senza uno schermo, avvialo con --headless)\n";
    return kNoWindowStatus;
  }
  std::string problem;
  const game::DataFolders folders = game::DesktopFolders(*resources, &problem);
  return game::RunProgram(frontend, folders, problem);
#else
  std::cerr << "palindreto: questa versione non ha la finestra: avviala con --headless\n";
  return kCommandLineStatus;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = game::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    std::cerr << "palindreto: " << error << "\n" << game::kUsage << "(palindreto --help per l'aiuto)\n";
    return kCommandLineStatus;
  }
  if (line->help) {
    std::cout << game::kUsage << game::kOptionsHelp << game::FoldersHelp();
    return 0;
  }
  if (line->version) {
    std::cout << "palindreto " << game::kVersion << "\n";
    return 0;
  }
  if (line->headless) return RunHeadless(*line);
  return RunDesktop(*line);
}
