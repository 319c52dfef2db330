// Entry point of Il Palindreto: reads the command line and runs the game on its frontend.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DataFolders.h"
#include "app/FolderRecordStore.h"
#include "app/Program.h"
#include "app/RecordCommands.h"
#include "app/TypedPathStore.h"
#include "app/Version.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/headless/ScriptFile.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "texts/Texts.h"
#ifdef PALINDRETO_DESKTOP
#include "frontends/sdl/SdlFrontend.h"
#endif
#ifdef PALINDRETO_CLASS_LINK
#include <chrono>
#include <memory>
#include <mutex>

#include "app/ClassLink.h"
#endif

namespace {

using pc::exit_status::kCommandLine;
constexpr int kNoWindowStatus = pc::exit_status::kErrorReport;
constexpr int kBadRecordStatus = pc::exit_status::kErrorReport;

// A file named on the command line, in a store of its folder that names it by its path as typed.
struct HostFile {
  explicit HostFile(const std::string& path)
      : folder(std::filesystem::path(path).has_parent_path() ? std::filesystem::path(path).parent_path() : "."),
        typed(folder, std::filesystem::path(path).filename().string(), path),
        named{typed, std::filesystem::path(path).filename().string(), path} {}
  pc::posix::PosixFileStore folder;
  app::TypedPathStore typed;
  app::NamedFile named;
};

// How long the end of the program waits for the last game to reach the class.
constexpr auto kClassFinishWait = std::chrono::seconds(5);

// The class's lines for the player: on standard output, and where the frontend shows them.
struct ClassNotes {
  std::function<void(const std::string&)> show;  // the window's title; none headless
};

// What runs on the frontend: the game, with its records unless they are turned off, or a replay.
// classAddress: the class every game goes to (empty: none).
int RunOn(pc::Frontend& frontend, const app::CommandLine& line, const app::DataFolders& folders,
          const std::optional<records::RunRecord>& replay, const std::string& problem = {},
          const std::string& classAddress = {}, const ClassNotes& notes = {}) {
  pc::posix::PosixFileStore files(folders.own, folders.resources, folders.ownOnly);
  if (replay) return app::RunReplay(frontend, files, *replay, line.replayPath);
  app::FolderRecordStore recordFolder(files);
  if (line.lab) return app::RunLaboratoryProgram(frontend, files, &recordFolder, !line.noRecords, problem);
#ifdef PALINDRETO_CLASS_LINK
  std::unique_ptr<app::ClassLink> link;
  std::string error;
  if (!classAddress.empty() && !line.noRecords) {
    if (const std::optional<app::ClassAddress> address = app::ParseClassAddress(classAddress, &error)) {
      auto said = std::make_shared<std::mutex>();
      link = std::make_unique<app::ClassLink>(*address, recordFolder, [said, notes](const std::string& note) {
        {
          std::lock_guard lock(*said);
          std::cout << "palindreto: " << note << std::endl;
        }
        if (notes.show) notes.show(note);
      });
      link->SendUnsent();
    } else {
      std::cerr << "palindreto: " << texts::Format(texts::Msg::AppClassNotUsed, {error}) << "\n";
    }
  }
  app::KeptGame kept;
  if (link)
    kept = [&link](const std::string& name, const records::RunRecord& record) { link->Send(name, record.player); };
  const int status = app::RunProgram(frontend, files, line.noRecords ? nullptr : &recordFolder, problem, kept);
  if (link) link->Finish(kClassFinishWait);
  return status;
#else
  if (!classAddress.empty()) std::cerr << "palindreto: " << texts::Text(texts::Msg::AppNoClassBuild) << "\n";
  (void)notes;
  return app::RunProgram(frontend, files, line.noRecords ? nullptr : &recordFolder, problem);
#endif
}

int RunHeadless(const app::CommandLine& line, const std::optional<records::RunRecord>& replay) {
  pc::headless::Options options;
  if (!line.keysPath.empty()) {
    std::string error;
    auto script = pc::headless::ReadKeyScriptFile(line.keysPath, &error);
    if (!script) {
      std::cerr << "palindreto: " << error << "\n";
      return kCommandLine;
    }
    options.script = std::move(*script);
  }
  std::string error;
  const auto folders = app::HeadlessFolders(line.dataFolder, &error);
  if (!folders) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLine;
  }
  options.screensFolder = line.screensFolder;
  options.soundLogPath = line.soundLogPath;
  options.startTimeOfDaySeconds = line.timeOfDaySeconds.value_or(app::LocalTimeOfDaySeconds());
  pc::headless::HeadlessFrontend frontend;
  if (!frontend.Open(std::move(options), &error)) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLine;
  }
  const int status = RunOn(frontend, line, *folders, replay, {}, line.classAddress);
  // Screens or a sound log that could not be written outweigh whatever ended the program.
  return frontend.outputFailed() ? pc::exit_status::kOutputFailed : status;
}

int RunDesktop(const app::CommandLine& line, const std::optional<records::RunRecord>& replay) {
  std::string error;
  const auto resources = app::FindResourceFolder(app::BuiltInResourcePlaces(line.dataFolder), &error);
  if (!resources) {
    std::cerr << "palindreto: " << error << "\n";
    return kCommandLine;
  }
#ifdef PALINDRETO_DESKTOP
  pc::sdl::Options options;
  options.fullScreen = !line.window;
  options.languageChosen = line.language.has_value();
  options.scaling = line.integerScale ? pc::sdl::Scaling::Whole : pc::sdl::Scaling::Smooth;
  options.settingsPath = app::SettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")).value_or("");
  options.startTimeOfDaySeconds = app::LocalTimeOfDaySeconds();
  // For the benchmark: when the first frame was shown and when the program first waited for a key.
  if (const char* trace = std::getenv("PALINDRETO_TRACE")) options.tracePath = trace;
  pc::sdl::SdlFrontend frontend;
  if (!frontend.Open(options, &error)) {
    std::cerr << "palindreto: " << error << "\n" << texts::Text(texts::Msg::AppNoScreen) << "\n";
    return kNoWindowStatus;
  }
  std::string problem;
  const app::DataFolders folders = app::DesktopFolders(*resources, &problem);
  // The class of the command line, or else the settings file's.
  const std::string classAddress = line.classAddress.empty() ? frontend.classAddress() : line.classAddress;
  ClassNotes notes;
  notes.show = [&frontend](const std::string& note) { frontend.SetTitleNote(note); };
  return RunOn(frontend, line, folders, replay, problem, classAddress, notes);
#else
  (void)replay;
  std::cerr << "palindreto: " << texts::Text(texts::Msg::AppNoWindowBuild) << "\n";
  return kCommandLine;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The language: --lingua's, else the locale's; the window's settings may have one of their own.
  texts::SetLanguage(
      app::LanguageOfArguments(arguments).value_or(texts::LanguageOfEnvironment(texts::LocaleFromEnvironment())));
  std::string error;
  const auto line = app::ParseCommandLine(arguments, &error);
  if (!line) {
    std::cerr << "palindreto: " << error << "\n" << app::Usage() << texts::Text(texts::Msg::AppHelpHint);
    return kCommandLine;
  }
  if (line->help) {
    std::cout << app::Usage() << app::OptionsHelp() << app::FoldersHelp();
    return pc::exit_status::kEnd;
  }
  if (line->version) {
    std::cout << "palindreto " << app::kVersion << "\n";
    return pc::exit_status::kEnd;
  }
  if (!line->verifyPath.empty()) return app::VerifyCommand(HostFile(line->verifyPath).named, std::cout, std::cerr);
  if (!line->plotPath.empty()) {
    const std::filesystem::path svgFolder = std::filesystem::path(line->plotOutPath).parent_path();
    std::error_code ignored;
    if (!svgFolder.empty() && !std::filesystem::is_directory(svgFolder, ignored)) {
      std::cerr << "palindreto: " << texts::Format(texts::Msg::AppNoSuchFolder, {svgFolder.string()}) << "\n";
      return kBadRecordStatus;
    }
    HostFile record(line->plotPath), svg(line->plotOutPath);
    return app::PlotCommand(record.named, svg.named, std::cout, std::cerr);
  }
  if (!line->classAddress.empty()) {
#ifdef PALINDRETO_CLASS_LINK
    if (!app::ParseClassAddress(line->classAddress, &error)) {
      std::cerr << "palindreto: --classe: " << error << "\n";
      return kCommandLine;
    }
#else
    std::cerr << "palindreto: " << texts::Text(texts::Msg::AppNoClassOption) << "\n";
    return kCommandLine;
#endif
  }
  std::optional<records::RunRecord> replay;
  if (!line->replayPath.empty()) {
    replay = app::LoadRecord(HostFile(line->replayPath).named, &error);
    if (!replay) {
      std::cerr << "palindreto: " << error << "\n";
      return kBadRecordStatus;
    }
  }
  if (line->headless) return RunHeadless(*line, replay);
  return RunDesktop(*line, replay);
}
