// The headless frontend: the key script's timing, screen files and the sound log.
#include "frontends/headless/HeadlessFrontend.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "frontends/headless/Png.h"
#include "platform/Errors.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "texts/Texts.h"

namespace pc::headless {
namespace {

// Writes the screen as base.png and base.bin; on a fault names the file and the problem, and
// leaves no part of that file (libpng removes its own).
bool WriteScreenFiles(const Screen& screen, const std::string& base, std::string* failedFile, std::string* problem) {
  *failedFile = base + ".png";
  // The PNG comes first, so when it fails the .bin is not begun and failedFile still names the
  // PNG.
  if (!WritePng(*failedFile, RenderScreenColours(screen), problem)) return false;
  *failedFile = base + ".bin";
  std::FILE* bin = std::fopen(failedFile->c_str(), "wb");
  if (bin == nullptr) {
    *problem = std::strerror(errno);
    return false;
  }
  const auto size = static_cast<std::size_t>(screen.usedBytes());
  // The flush brings out errors of buffered data here, where they can still be reported.
  const bool written = std::fwrite(screen.memory().data(), 1, size, bin) == size && std::fflush(bin) == 0;
  // Kept before fclose, which may overwrite errno. The message below uses this value when writing
  // failed, and the later errno when only closing did.
  const int writeErrno = errno;
  const bool closed = std::fclose(bin) == 0;
  if (!written || !closed) {
    *problem = std::strerror(written ? errno : writeErrno);
    std::remove(failedFile->c_str());  // no cut-short screen is left to pass for a whole one
    return false;
  }
  return true;
}

}  // namespace

bool HeadlessFrontend::Open(Options options, std::string* error) {
  options_ = std::move(options);
  if (!options_.screensFolder.empty()) {
    std::error_code code;
    std::filesystem::create_directories(options_.screensFolder, code);
    // create_directories also returns false for a folder that already exists, so its result is not
    // used: the error code and the folder's presence decide.
    if (code || !std::filesystem::is_directory(options_.screensFolder)) {
      *error = texts::Format(texts::Msg::KeysCannotMakeScreens, {options_.screensFolder});
      return false;
    }
  }
  if (!options_.soundLogPath.empty()) {
    soundLog_ = std::fopen(options_.soundLogPath.c_str(), "w");
    if (soundLog_ == nullptr) {
      *error = texts::Format(texts::Msg::KeysCannotWriteSoundLog, {options_.soundLogPath, std::strerror(errno)});
      return false;
    }
  }
  return true;
}

HeadlessFrontend::~HeadlessFrontend() {
  if (soundLog_ != nullptr) std::fclose(soundLog_);
}

// A relative line counts from the moment the previous line was typed: 200 after a line typed at
// 1500 ms is due at 1700. Before any line is typed it counts from 0.
double HeadlessFrontend::DueMs(const ScriptLine& line) const {
  return line.relative ? lastTypedMs_ + line.timeMs : line.timeMs;
}

// Keys go over in order until the keyboard is full; the rest stay pending for a later call.
void HeadlessFrontend::MovePendingKeys(Keyboard& keyboard) {
  while (!pending_.empty() && keyboard.HasRoom()) {
    keyboard.Type(pending_.front());
    pending_.pop_front();
  }
}

// The screen is written before the keys go in, so the file shows what they answer. New keys queue
// behind those still pending, and the typing time is the clock's, not the line's due time, so a
// line typed late also delays a relative one after it.
void HeadlessFrontend::TypeLine(const ScriptLine& line, const Screen& screen, Keyboard& keyboard) {
  WriteScreen(screen);
  pending_.insert(pending_.end(), line.keys.begin(), line.keys.end());
  lastTypedMs_ = nowMs_;
  ++nextLine_;
  MovePendingKeys(keyboard);
}

void HeadlessFrontend::TypeDueLines(const Screen& screen, Keyboard& keyboard) {
  while (nextLine_ < options_.script.size()) {
    const ScriptLine& line = options_.script[nextLine_];
    // Stops at the first line not yet due or waiting for a key wait, so that no later line
    // overtakes it.
    if (line.when != ScriptLine::When::AtTime || DueMs(line) > nowMs_) return;
    TypeLine(line, screen, keyboard);
  }
}

void HeadlessFrontend::PumpKeys(const Screen& screen, Keyboard& keyboard) {
  TypeDueLines(screen, keyboard);
  MovePendingKeys(keyboard);
}

// Every poll costs 1 ms of virtual time, which is how a timed line comes due while the program
// waits for a key.
void HeadlessFrontend::IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) {
  nowMs_ += 1;
  TypeDueLines(screen, keyboard);
  // Goes on only when the program really waits for a key and every key typed so far has been
  // taken, including those just typed by a timed line.
  if (!waiting || !pending_.empty() || !keyboard.IsEmpty()) return;
  // With the script used up no key could ever come, so the exception ends a wait that would last
  // for ever.
  if (nextLine_ >= options_.script.size()) throw ProgramEnd{exit_status::kKeysUsedUp};
  const ScriptLine& line = options_.script[nextLine_];
  // A timed line is left alone here: later polls bring the clock to it.
  if (line.when == ScriptLine::When::AtWait) TypeLine(line, screen, keyboard);
}

void HeadlessFrontend::WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) {
  // Lines due during the wait are typed at their own time.
  while (nextLine_ < options_.script.size()) {
    const ScriptLine& line = options_.script[nextLine_];
    if (line.when != ScriptLine::When::AtTime || DueMs(line) > untilMs) break;
    // The clock moves to the line's due time but never back for an overdue one. The line is then
    // due, so the call below types it and the loop advances. From 100 ms until 500, a line at 300
    // and a relative one of 100 are typed at 300 and 400.
    nowMs_ = std::max(nowMs_, DueMs(line));
    TypeDueLines(screen, keyboard);
  }
  // An end already past leaves the clock where it is.
  nowMs_ = std::max(nowMs_, untilMs);
}

// Logs the start time it is given and does not move the clock. A background tone of 440 Hz for 250
// ms at 1234.5 gives "1234.500 440 250.000 bg".
void HeadlessFrontend::StartTone(double startMs, int freqHz, double durationMs, bool background) {
  if (soundLog_ == nullptr) return;
  const char* const kind = background ? "bg" : "fg";
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // The line "%.3f %d %.3f %s" as printf writes it, through std::to_chars, which writes the same
  // digits at a fraction of the cost; printf itself for a number too long for the line.
  std::array<char, 96> line{};
  char* const end = line.data() + line.size();
  std::to_chars_result at = std::to_chars(line.data(), end, startMs, std::chars_format::fixed, 3);
  // The first failure stays in at.ec and makes the later steps do nothing, so one test at the end
  // covers the whole line.
  const auto put = [&](char c) {
    if (at.ec == std::errc{} && at.ptr != end) {
      *at.ptr++ = c;
    } else {
      at.ec = std::errc::value_too_large;
    }
  };
  put(' ');
  if (at.ec == std::errc{}) at = std::to_chars(at.ptr, end, freqHz);
  put(' ');
  if (at.ec == std::errc{}) at = std::to_chars(at.ptr, end, durationMs, std::chars_format::fixed, 3);
  put(' ');
  put(kind[0]);
  put(kind[1]);
  put('\n');
  // Nothing is written before the line is complete, so the fallback to printf never follows half a
  // line.
  if (at.ec == std::errc{}) {
    const auto length = static_cast<std::size_t>(at.ptr - line.data());
    if (std::fwrite(line.data(), 1, length, soundLog_) != length) SoundLogFailed(errno);
    return;
  }
#endif
  if (std::fprintf(soundLog_, "%.3f %d %.3f %s\n", startMs, freqHz, durationMs, kind) < 0) SoundLogFailed(errno);
}

// Clearing the pointer makes later tones return at once and keeps Finish and the destructor from
// closing the file again. The pointer may already be null, when closing in Finish was what failed.
void HeadlessFrontend::SoundLogFailed(int errorNumber) {
  std::cerr << "palindreto: "
            << texts::Format(texts::Msg::KeysSoundLogFailed, {options_.soundLogPath, std::strerror(errorNumber)})
            << "\n";
  if (soundLog_ != nullptr) std::fclose(soundLog_);
  soundLog_ = nullptr;
  soundLogFailed_ = true;
}

void HeadlessFrontend::Finish(const Screen& screen) {
  WriteScreen(screen);
  if (soundLog_ == nullptr) return;
  // What is still buffered is written now: the log is whole only if this succeeds too.
  if (std::fflush(soundLog_) != 0 || std::ferror(soundLog_)) {
    SoundLogFailed(errno);
    return;
  }
  // The member is cleared before the close, because a stream may not be used again after fclose,
  // even a failed one.
  if (std::fclose(std::exchange(soundLog_, nullptr)) != 0) SoundLogFailed(errno);
}

void HeadlessFrontend::WriteScreen(const Screen& screen) {
  // Counts even when no file is written, for want of a folder or after a fault. The first screen
  // is 0001.
  ++screenCount_;
  if (options_.screensFolder.empty() || screensFailed_) return;
  char name[16];
  std::snprintf(name, sizeof name, "%04d", screenCount_);
  const std::string base = (std::filesystem::path(options_.screensFolder) / name).string();
  std::string failedFile, problem;
  if (!WriteScreenFiles(screen, base, &failedFile, &problem)) {
    std::cerr << "palindreto: " << texts::Format(texts::Msg::KeysScreenFailed, {failedFile, problem}) << "\n";
    // One fault stops all later screen files, so the message appears only once.
    screensFailed_ = true;
  }
}

}  // namespace pc::headless
