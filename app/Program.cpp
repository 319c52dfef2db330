// The program's two ways to end, caught once: its own end and the error report.
#include "app/Program.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/MainSequence.h"
#include "app/RecordCommands.h"
#include "game/Board.h"
#include "game/Game.h"
#include "lab/Laboratory.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "records/Replay.h"
#include "texts/Texts.h"

namespace app {

namespace {

void Report(pc::Pc& machine, const std::string& message) {
  PrintErrorLine("palindreto: " + message);
  machine.ShowErrorReport(message);
}

// Runs the program's body (or reports the problem found before it could start) and gives its
// exit status: that of its own end, or the error report's.
template <typename Body>
int RunToItsEnd(pc::Pc& machine, const std::string& startupProblem, Body body) {
  int status = 0;
  try {
    try {
      if (!startupProblem.empty()) throw pc::PlatformError(startupProblem);
      body();
    } catch (const pc::PlatformError& error) {
      status = pc::exit_status::kErrorReport;
      Report(machine, error.what());
    } catch (const std::exception& error) {
      // A library's failure that no check caught where it arose (memory, the host) ends the
      // program as the error report too, never with an abort.
      status = pc::exit_status::kErrorReport;
      Report(machine, texts::Format(texts::Msg::AppUnexpected, {error.what()}));
    }
  } catch (const pc::ProgramEnd& end) {
    if (status == 0) status = end.exitStatus;
  }
  return status;
}

}  // namespace

void PrintErrorLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

int RunProgram(pc::Frontend& frontend, pc::FileStore& files, records::RecordStore* recordStore,
               const std::string& startupProblem, const KeptGame& kept) {
  pc::Pc machine(frontend, files);
  game::Game game(machine);
  std::optional<records::RecordKeeper> keeper;
  if (recordStore != nullptr) {
    keeper.emplace(*recordStore, PrintErrorLine);
    game.recordSink = MakeRecordSink(*keeper, kept);
  }
  const int status = RunToItsEnd(machine, startupProblem, [&] { MainSequence(game); });
  frontend.Finish(machine.screen());
  return status;
}

int RunLaboratoryProgram(pc::Frontend& frontend, pc::FileStore& files, records::RecordStore* recordStore,
                         bool keepRecords, const std::string& startupProblem) {
  pc::Pc machine(frontend, files);
  std::optional<records::RecordKeeper> keeper;
  lab::LabServices services;
  services.store = recordStore;
  services.now = LocalDateTime;
  if (recordStore != nullptr && keepRecords) {
    keeper.emplace(*recordStore, PrintErrorLine);
    services.keeper = &*keeper;
  }
  const int status = RunToItsEnd(machine, startupProblem, [&] { lab::RunLaboratory(machine, services); });
  frontend.Finish(machine.screen());
  return status;
}

int RunBoardProgram(pc::Frontend& frontend, pc::FileStore& files) {
  pc::Pc machine(frontend, files);
  game::Game game(machine);
  const int status = RunToItsEnd(machine, {}, [&] { game::RunBoard(game); });
  frontend.Finish(machine.screen());
  return status;
}

int RunReplay(pc::Frontend& frontend, pc::FileStore& files, const records::RunRecord& record, const std::string& name) {
  pc::Pc machine(frontend, files);
  const int status = RunToItsEnd(machine, {}, [&] { records::Replay(machine, record, name); });
  frontend.Finish(machine.screen());
  return status;
}

int LocalTimeOfDaySeconds() {
  const records::DateTime now = LocalDateTime();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

}  // namespace app
