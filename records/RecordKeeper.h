// Keeping the record of every run: its file name from the date, time and player, a suffix for a
// second record in the same second, the folder held to the newest records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/Record.h"
#include "records/RecordStore.h"

namespace records {

// The folder keeps the newest records; the oldest go first. Only files that are records by their
// name and their first line count and go, oldest by the date and time of their name, then by
// their suffix.
inline constexpr int kKeptRecords = 500;

// "2026-12-24_15.04.22_Ada.csv": date, time and the player's name in safe characters (accented
// letters as their plain letter, anything else but letters, digits and "-" as "_", at most 24);
// suffix 2, 3, ... makes "..._Ada-2.csv".
std::string RecordFileName(const DateTime& when, std::string_view playerUtf8, int suffix = 1);
// Whether a name is one RecordFileName gives (a file of the folder that is a record).
bool IsRecordFileName(std::string_view name);

// A record file name's date and time, its player and its suffix: "..._Ada-3.csv" is Ada's third.
struct RecordNameParts {
  std::string stamp;  // "2026-12-24_15.04.22"
  std::string player;
  int suffix = 1;
};
// The parts of a name that IsRecordFileName takes.
RecordNameParts ParseRecordFileName(std::string_view name);

// Tells one line (without its line end) of a record that cannot be kept.
using ErrorLine = std::function<void(std::string_view line)>;

class RecordKeeper {
 public:
  // errors: where a record that cannot be kept is told, on one line.
  RecordKeeper(RecordStore& store, ErrorLine errors, int keptRecords = kKeptRecords)
      : store_(store), errors_(std::move(errors)), keptRecords_(keptRecords) {}

  // Writes the record under a name that nothing has (the next suffix when another program or
  // anything else has taken one) and removes the oldest beyond the limit; returns the name, or
  // nothing after one line on errors. Never throws.
  std::optional<std::string> Keep(const RunRecord& record);

 private:
  // Removes the oldest records of the listed files beyond the limit, never the one just kept.
  void RemoveOldest(const std::vector<std::string>& listed, const std::string& kept);

  RecordStore& store_;
  ErrorLine errors_;
  int keptRecords_;
};

}  // namespace records
