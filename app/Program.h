// One run of the program on a frontend, from start-up to its exit status.
#pragma once

#include "platform/FileStore.h"
#include "platform/Frontend.h"

namespace app {

// Runs the program; returns the exit status: 0 at its end, 1 after the error report, or the
// status the frontend ended it with.
int RunProgram(pc::Frontend& frontend, pc::FileStore& files);

// Seconds since midnight now, local time.
int LocalTimeOfDaySeconds();

}  // namespace app
