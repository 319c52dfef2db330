// Entry point of the browser build: the program's folder in the browser's storage, the
// resource files refreshed into it from the page's package, then the game on the web frontend.
#include <emscripten.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/PosixRecordStore.h"
#include "app/Program.h"
#include "app/RecordCommands.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "frontends/web/WebFrontend.h"
#include "game/Ranking.h"
#include "records/Plot.h"

namespace {

// Where the page mounts the browser's persistent storage, and where it unpacks the resources.
const std::filesystem::path kFolder = "/palindreto";
const std::filesystem::path kPackage = "/data";
constexpr const char* kRankingName = "classgio";

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pictures come fresh from the package at every start (only when they differ, so that the
// storage is not rewritten for nothing); the ranking file only when the player has none yet.
// Nothing needs saving now: what is missing next time is copied again.
bool RefreshResources(std::string* error) {
  namespace fs = std::filesystem;
  try {
    if (!fs::is_directory(kPackage)) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPackage)) {
      if (!entry.is_regular_file()) continue;
      const fs::path target = kFolder / entry.path().filename();
      const bool present = fs::exists(target);
      const bool keep = entry.path().filename() == kRankingName ? present
                                                                 : present && ReadWhole(target) == ReadWhole(entry.path());
      if (!keep) fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  } catch (const fs::filesystem_error& failure) {
    *error = std::string("cannot prepare the program's folder: ") + failure.what();
    return false;
  }
  return true;
}

}  // namespace

// For the page's "Carica classifica": whether the ranking file name in folder reads as one,
// with the program's own reader. Returns an empty text, or the problem.
extern "C" EMSCRIPTEN_KEEPALIVE const char* palindreto_check_ranking(const char* folder, const char* name) {
  static std::string problem;
  problem.clear();
  try {
    pc::Files files(folder);
    game::ReadRankingFile(files, name);
  } catch (const pc::PlatformError& error) {
    problem = error.what();
  }
  return problem.c_str();
}

// The plot of the last record written, for the page's "Ultima partita", beside the ranking.
constexpr const char* kLastPlotName = "ultima-partita.svg";

// After a record is written, its plot is drawn from the file as written; a record removed to
// keep the folder small leaves the plot as it is.
void PlotWrittenRecord(const std::string& name) {
  std::string error;
  const auto record = app::LoadRecord((kFolder / records::kRecordsFolder / name).string(), &error);
  if (!record) return;
  app::PosixRecordStore folder(kFolder);
  if (!folder.Write(kLastPlotName, records::PlotSvg(*record), &error)) std::cerr << "palindreto: " << error << "\n";
}

int main() {
  pc::web::WebFrontend frontend(app::LocalTimeOfDaySeconds());
  std::string error;
  if (!RefreshResources(&error)) std::cerr << "palindreto: " << error << "\n";
  // The records beside the ranking, with the last one's plot, saved in the browser's store after
// each write as the ranking is.
  app::PosixRecordStore store(kFolder / records::kRecordsFolder, [&frontend](const std::string& name) {
    PlotWrittenRecord(name);
    frontend.FileReplaced(std::string(records::kRecordsFolder) + "/" + name);
  });
  // A missing file is then the program's own error report.
  return app::RunProgram(frontend, kFolder, &store);
}
