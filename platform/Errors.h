// The two ways the program ends: its own end and the platform's error report.
#pragma once

#include <stdexcept>
#include <string>

namespace pc {

// Thrown to end the program cleanly (the game's end, the window closed, a key script used up).
struct ProgramEnd {
  int exitStatus = 0;  // process exit status
};

// Thrown for a fault that comes from outside the program: a missing or malformed file,
// a value out of a service's range. Ends the program with the error report, exit status 1.
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace pc
