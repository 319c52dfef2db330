// The record sink and the record commands.
#include "app/RecordCommands.h"

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/PosixRecordStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "records/Plot.h"
#include "records/RecordFile.h"
#include "records/Replay.h"
#include "records/Verify.h"

namespace app {

records::DateTime LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

game::GameRecordSink MakeRecordSink(records::RecordKeeper& keeper) {
  return [&keeper](const core::RunLog& log, const std::string& playerName, float points) {
    try {
      keeper.Keep(records::RecordOfRun(log, records::Mode::Game, playerName, points, LocalDateTime()));
    } catch (const std::exception& failure) {
      std::cerr << "palindreto: la partita non è stata registrata: " << failure.what() << "\n";
    }
  };
}

std::optional<records::RunRecord> LoadRecord(const std::string& path, std::string* error) {
  const auto bytes = ReadRecordBytes(path, error);
  if (!bytes) return std::nullopt;
  return records::ParseRecord(*bytes, path, error);
}

int VerifyCommand(const std::string& path, std::ostream& out, std::ostream& errors) {
  std::string error;
  const auto record = LoadRecord(path, &error);
  if (!record) {
    errors << "palindreto: " << error << "\n";
    return 1;
  }
  const records::Verdict verdict = records::VerifyRecord(*record);
  out << path << ": " << verdict.message << "\n";
  return verdict.agrees ? 0 : 1;
}

int PlotCommand(const std::string& path, const std::string& svgPath, std::ostream& out, std::ostream& errors) {
  std::string error;
  const auto record = LoadRecord(path, &error);
  if (!record) {
    errors << "palindreto: " << error << "\n";
    return 1;
  }
  const std::filesystem::path target(svgPath);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) {
    errors << "palindreto: " << folder.string() << ": la cartella non esiste\n";
    return 1;
  }
  PosixRecordStore store(folder);
  if (!target.has_filename() || !store.Write(target.filename().string(), records::PlotSvg(*record), &error)) {
    errors << "palindreto: " << (error.empty() ? svgPath + ": nome di file non valido" : error) << "\n";
    return 1;
  }
  out << svgPath << ": il grafico di " << path << "\n";
  return 0;
}

int RunReplay(pc::Frontend& frontend, const records::RunRecord& record, const std::string& name) {
  pc::Pc machine(frontend);
  int status = 0;
  try {
    try {
      records::Replay(machine, record, name);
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

}  // namespace app
