// The program's two ways to end, caught once: its own end and the error report.
#include "app/Program.h"

#include <ctime>
#include <iostream>

#include "app/Game.h"
#include "app/MainSequence.h"
#include "platform/Errors.h"
#include "platform/Pc.h"

namespace game {

int RunProgram(pc::Frontend& frontend, const std::filesystem::path& folder) {
  return RunProgram(frontend, DataFolders{folder, {}});
}

int RunProgram(pc::Frontend& frontend, const DataFolders& folders, const std::string& startupProblem) {
  pc::Pc machine(frontend, folders.own);
  machine.files().SetResourceFolders(folders.resources, {kRankingFileName});
  Game game(machine);
  int status = 0;
  try {
    try {
      if (!startupProblem.empty()) throw pc::PlatformError(startupProblem);
      MainSequence(game);
    } catch (const pc::PlatformError& error) {
      std::cerr << "palindreto: " << error.what() << "\n";
      status = 1;
      machine.ShowErrorReport(error.what());
    }
  } catch (const pc::ProgramEnd& end) {
    if (status == 0) status = end.exitStatus;
  }
  frontend.Finish();
  return status;
}

int LocalTimeOfDaySeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace game
