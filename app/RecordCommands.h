// The program's work on records: the sink that keeps a record of every game, and the commands
// that verify, plot and replay a record file.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "game/Game.h"
#include "platform/FileStore.h"
#include "platform/Frontend.h"
#include "records/Record.h"
#include "records/RecordKeeper.h"

namespace app {

// The local date and time now.
records::DateTime LocalDateTime();

// Keeps the record of each game through keeper, and tells kept (when given) of each record kept,
// by its name; never throws.
game::GameRecordSink MakeRecordSink(
    records::RecordKeeper& keeper,
    std::function<void(const std::string& recordName, const records::RunRecord& record)> kept = {});

// A file named on the command line: the store of its folder, its name there, its path as given.
struct NamedFile {
  pc::FileStore& folder;
  std::string name;
  std::string path;
};

// A record file read and parsed; nothing, with a message naming the file and line, when it is not one.
std::optional<records::RunRecord> LoadRecord(const NamedFile& file, std::string* error);

// --verify: the verdict on out; 0 when the record agrees, 1 when it does not or is no record.
int VerifyCommand(const NamedFile& record, std::ostream& out, std::ostream& errors);
// --plot: writes the SVG whole (or leaves the old file); 0 when written, 1 otherwise. An SVG
// path that leads to the record itself (the same file on the same disk) is refused.
int PlotCommand(const NamedFile& record, const NamedFile& svg, std::ostream& out, std::ostream& errors);

}  // namespace app
