// Entry point of the browser build: the player's folder in the browser's storage, the resources
// read from the page's package, then the game on the web frontend.
#include <emscripten.h>

#include <exception>
#include <filesystem>
#include <string>

#include "app/DataFolders.h"
#include "app/Program.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "frontends/posix/PosixFileStore.h"
#include "frontends/web/WebFileStore.h"
#include "frontends/web/WebFrontend.h"
#include "game/Ranking.h"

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
    pc::posix::PosixFileStore store(folder);
    pc::Files files(store);
    game::ReadRankingFile(files, name);
  } catch (const pc::PlatformError& error) {
    problem = error.what();
  } catch (const std::exception& error) {
    problem = std::string("errore imprevisto (") + error.what() + ")";
  }
  return problem.c_str();
}

int main() {
  pc::web::WebFrontend frontend(app::LocalTimeOfDaySeconds());
  // The first ranking is copied into the storage when the player has none there.
  const app::DataFolders folders{kFolder, {kPackage}};
  std::string problem;
  app::PrepareFolders(folders, &problem);
  pc::web::WebFileStore files(folders.own, folders.resources, folders.ownOnly);
  return app::RunProgram(frontend, files, problem);
}
