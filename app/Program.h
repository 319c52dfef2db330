// One run of the program on a frontend, from start-up to its exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileStore.h"
#include "platform/Frontend.h"
#include "records/Record.h"
#include "records/RecordStore.h"

namespace app {

// What is done with a game's record once it is kept as recordName (the class's link sends it).
using KeptGame = std::function<void(const std::string& recordName, const records::RunRecord& record)>;

// Runs the program on a frontend, with the program's folder in files; returns the exit status:
// 0 at its end, 1 after the error report, or the status the frontend ended it with. recordStore:
// where a record of every game is kept; none without one. A problem found before the start (the
// player's folder could not be made ready) is the error report at once. kept: told of each game's
// record kept.
int RunProgram(pc::Frontend& frontend, pc::FileStore& files, records::RecordStore* recordStore = nullptr,
               const std::string& startupProblem = {}, const KeptGame& kept = {});

// Runs the laboratory on a frontend, as RunProgram runs the game: the exit status. recordStore:
// the folder of records, listed by its "Rivedi una partita" and, when keepRecords, given a
// record of every run.
int RunLaboratoryProgram(pc::Frontend& frontend, pc::FileStore& files, records::RecordStore* recordStore,
                         bool keepRecords, const std::string& startupProblem = {});

// Runs the class's board on a frontend: the game's ranking screen and podium ceremony, fed with
// the class's ranking through files of the program's folder (see game/Board.h). Ends only with
// the frontend, or with the error report.
int RunBoardProgram(pc::Frontend& frontend, pc::FileStore& files);

// Shows a record again on a frontend (--replay), as RunProgram runs the game: 0 at its end, 1
// after the error report, or the frontend's own status. name: the record's file as given.
int RunReplay(pc::Frontend& frontend, pc::FileStore& files, const records::RunRecord& record, const std::string& name);

// Writes one line and its line end on standard error, through C's stdio: the browser's programs
// carry no C++ streams (their locales alone would be a good part of the download).
void PrintErrorLine(std::string_view line);

// Seconds since midnight now, local time.
int LocalTimeOfDaySeconds();

}  // namespace app
