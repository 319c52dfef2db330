// The program's two ways to end, caught once: its own end and the error report.
#include "app/Program.h"

#include <ctime>
#include <optional>
#include <iostream>

#include "game/Game.h"
#include "app/MainSequence.h"
#include "app/RecordCommands.h"
#include "platform/Errors.h"
#include "platform/Pc.h"

namespace app {

int RunProgram(pc::Frontend& frontend, const std::filesystem::path& folder, records::RecordStore* recordStore) {
  pc::Pc machine(frontend, folder);
  game::Game game(machine);
  std::optional<records::RecordKeeper> keeper;
  if (recordStore != nullptr) {
    keeper.emplace(*recordStore, std::cerr);
    game.recordSink = MakeRecordSink(*keeper);
  }
  int status = 0;
  try {
    try {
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

}  // namespace app
