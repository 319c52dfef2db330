// One run of the program on a frontend, from start-up to its exit status.
#pragma once

#include <filesystem>

#include "platform/Frontend.h"
#include "records/RecordStore.h"

namespace app {

// Runs the program; returns the exit status: 0 at its end, 1 after the error report, or the
// status the frontend ended it with. recordStore: where a record of every game is kept; none
// without one.
int RunProgram(pc::Frontend& frontend, const std::filesystem::path& folder = ".",
               records::RecordStore* recordStore = nullptr);

// Seconds since midnight now, local time.
int LocalTimeOfDaySeconds();

}  // namespace app
