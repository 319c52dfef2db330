// The two ways the program ends: its own end and the platform's error report.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "texts/Texts.h"

namespace pc {

// The program's exit statuses.
namespace exit_status {
inline constexpr int kEnd = 0;           // the program's end, or the window closed
inline constexpr int kErrorReport = 1;   // after the error report (or a record that is not one)
inline constexpr int kCommandLine = 2;   // a wrong command line
inline constexpr int kKeysUsedUp = 3;    // headless: the key script's lines ran out at a key wait
inline constexpr int kOutputFailed = 4;  // headless: a screen or the sound log could not be written
}  // namespace exit_status

// Thrown to end the program cleanly (the game's end, the window closed, a key script used up).
struct ProgramEnd {
  int exitStatus = exit_status::kEnd;
};

// Thrown for a fault that comes from outside the program: a missing or malformed file,
// a value out of a service's range. Ends the program with the error report, exit status 1.
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

// A name or path in double quotes, as the messages show it.
inline std::string Quoted(std::string_view name) {
  // Appended piece by piece: "\"" + text + "\"" makes gcc 12 warn of an overlap that is not there.
  std::string quoted(1, '"');
  quoted += name;
  quoted += '"';
  return quoted;
}

// The message of a fault of a file: file "NAME": what.
inline std::string FileMessage(std::string_view name, const std::string& what) {
  return texts::Format(texts::Msg::FilesMessage, {Quoted(name), what});
}

// The fault of a file, kept in its parts as well: a caller that knows the file by another name
// (the path typed on the command line, where the store has only its last part) tells it by that.
class FileError : public PlatformError {
 public:
  FileError(std::string_view name, const std::string& problem)
      : PlatformError(FileMessage(name, problem)), name_(name), problem_(problem) {}
  const std::string& name() const { return name_; }
  const std::string& problem() const { return problem_; }  // what is wrong, without the name

 private:
  std::string name_;
  std::string problem_;
};

// Throws the fault of a file as the error report shows it.
[[noreturn]] inline void FailForFile(std::string_view name, const std::string& what) { throw FileError(name, what); }

}  // namespace pc
