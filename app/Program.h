// One run of the program on a frontend, from start-up to its exit status.
#pragma once

#include <filesystem>
#include <string>

#include "app/DataFolders.h"
#include "platform/Frontend.h"

namespace game {

// Runs the program; returns the exit status: 0 at its end, 1 after the error report, or the
// status the frontend ended it with.
int RunProgram(pc::Frontend& frontend, const std::filesystem::path& folder = ".");

// The same with the resources also read from the resource folders. A problem found before the
// start (the player's folder could not be made ready) is the error report at once.
int RunProgram(pc::Frontend& frontend, const DataFolders& folders, const std::string& startupProblem = {});

// Seconds since midnight now, local time.
int LocalTimeOfDaySeconds();

}  // namespace game
