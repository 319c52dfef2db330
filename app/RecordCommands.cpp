// The record sink and the record commands.
#include "app/RecordCommands.h"

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/FolderRecordStore.h"
#include "app/Program.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "records/Plot.h"
#include "records/RecordFile.h"
#include "records/Verify.h"
#include "texts/Texts.h"

namespace app {

// The C library counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon of 0
// become 2024 and 1. localtime_r fills the caller's own struct rather than a shared one.
records::DateTime LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// The sink holds keeper by reference, so keeper must outlive the last call of the sink; kept is
// moved into it.
game::GameRecordSink MakeRecordSink(
    records::RecordKeeper& keeper,
    std::function<void(const std::string& recordName, const records::RunRecord& record)> kept) {
  return [&keeper, kept = std::move(kept)](const core::RunLog& log, const std::string& playerName, float points) {
    try {
      // The date is taken when the sink is called, not when it was made.
      const records::RunRecord record =
          records::RecordOfRun(log, records::Mode::Game, playerName, points, LocalDateTime());
      const std::optional<std::string> name = keeper.Keep(record);
      // Without a name from Keep there is nothing to tell.
      if (name && kept) kept(*name, record);
    } catch (const std::exception& failure) {
      // This also catches what kept throws. The failure becomes a line on standard error and the
      // game goes on.
      PrintErrorLine("palindreto: " + texts::Format(texts::Msg::RecordsNotKept, {failure.what()}));
    }
  };
}

std::optional<records::RunRecord> LoadRecord(const NamedFile& file, std::string* error) {
  // Reading uses the name known to the folder's store, while parsing is given the path as typed
  // for its messages.
  const auto bytes = ReadRecordBytes(file.folder, file.name, error);
  if (!bytes) return std::nullopt;
  return records::ParseRecord(*bytes, file.path, error);
}

// A file that cannot be loaded is reported on errors, but a verdict of disagreement goes to out;
// both give status 1.
int VerifyCommand(const NamedFile& file, std::ostream& out, std::ostream& errors) {
  std::string error;
  const auto record = LoadRecord(file, &error);
  if (!record) {
    errors << "palindreto: " << error << "\n";
    return 1;
  }
  const records::Verdict verdict = records::VerifyRecord(*record);
  out << file.path << ": " << verdict.message << "\n";
  return verdict.agrees ? 0 : 1;
}

// The record is loaded and parsed before the picture is touched, so a bad record leaves an
// existing SVG alone.
int PlotCommand(const NamedFile& file, const NamedFile& svg, std::ostream& out, std::ostream& errors) {
  std::string error;
  const auto record = LoadRecord(file, &error);
  if (!record) {
    errors << "palindreto: " << error << "\n";
    return 1;
  }
  // The same file by another path, a link or a second name would lose the record to its picture.
  std::error_code unknown;
  // Compares the files themselves, not the text of their paths. With the error code passed in, a
  // picture that does not exist yet gives false instead of throwing, and the command goes on.
  if (std::filesystem::equivalent(file.path, svg.path, unknown)) {
    errors << "palindreto: " << pc::FileMessage(svg.path, texts::String(texts::Msg::RecordsPlotOnItself)) << "\n";
    return 1;
  }
  try {
    // The whole picture is built in memory before Replace is called, so a failure while drawing
    // does not reach the old file.
    svg.folder.Replace(svg.name, records::PlotSvg(*record));
  } catch (const pc::PlatformError& failure) {
    errors << "palindreto: " << failure.what() << "\n";  // the store names the file as given
    return 1;
  }
  // Printed only once Replace has returned, so this line means the picture was written.
  out << texts::Format(texts::Msg::RecordsPlotOf, {svg.path, file.path}) << "\n";
  return 0;
}

}  // namespace app
