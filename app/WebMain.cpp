// Entry point of the browser build: the player's folder in the browser's storage, the resources
// read from the page's package, then the game on the web frontend.
#include <emscripten.h>

#include <filesystem>
#include <string>

#include "app/DataFolders.h"
#include "app/Program.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/frontends/web/WebFrontend.h"
#include "ranking/Ranking.h"

namespace {

// Where the page mounts the browser's persistent storage (the player's folder), and where it
// unpacks the resources.
const std::filesystem::path kFolder = "/palindreto";
const std::filesystem::path kPackage = "/data";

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

int main() {
  pc::web::WebFrontend frontend(game::LocalTimeOfDaySeconds());
  // The first ranking is copied into the storage when the player has none there.
  const game::DataFolders folders{kFolder, {kPackage}};
  std::string problem;
  game::PrepareFolders(folders, &problem);
  return game::RunProgram(frontend, folders, problem);
}
