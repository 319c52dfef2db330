// The headless frontend: the key script's timing, screen files and the sound log.
#include "frontends/headless/HeadlessFrontend.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/Errors.h"
#include "frontends/headless/Png.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"

namespace pc::headless {

bool HeadlessFrontend::Open(Options options, std::string* error) {
  options_ = std::move(options);
  if (!options_.screensFolder.empty()) {
    std::error_code code;
    std::filesystem::create_directories(options_.screensFolder, code);
    if (code || !std::filesystem::is_directory(options_.screensFolder)) {
      *error = "cannot create the screens folder " + options_.screensFolder;
      return false;
    }
  }
  if (!options_.soundLogPath.empty()) {
    soundLog_ = std::fopen(options_.soundLogPath.c_str(), "w");
    if (soundLog_ == nullptr) {
      *error = "cannot write the sound log " + options_.soundLogPath + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

HeadlessFrontend::~HeadlessFrontend() {
  if (soundLog_ != nullptr) std::fclose(soundLog_);
}

double HeadlessFrontend::DueMs(const ScriptLine& line) const {
  return line.relative ? lastTypedMs_ + line.timeMs : line.timeMs;
}

void HeadlessFrontend::MovePendingKeys(Keyboard& keyboard) {
  while (!pending_.empty() && keyboard.HasRoom()) {
    keyboard.Type(pending_.front());
    pending_.pop_front();
  }
}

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
    if (line.when != ScriptLine::When::AtTime || DueMs(line) > nowMs_) return;
    TypeLine(line, screen, keyboard);
  }
}

void HeadlessFrontend::PumpKeys(const Screen& screen, Keyboard& keyboard) {
  TypeDueLines(screen, keyboard);
  MovePendingKeys(keyboard);
}

void HeadlessFrontend::IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) {
  nowMs_ += 1;
  TypeDueLines(screen, keyboard);
  if (!waiting || !pending_.empty() || !keyboard.IsEmpty()) return;
  if (nextLine_ >= options_.script.size()) throw ProgramEnd{3};
  const ScriptLine& line = options_.script[nextLine_];
  if (line.when == ScriptLine::When::AtWait) TypeLine(line, screen, keyboard);
}

void HeadlessFrontend::WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) {
  // Lines due during the wait are typed at their own time.
  while (nextLine_ < options_.script.size()) {
    const ScriptLine& line = options_.script[nextLine_];
    if (line.when != ScriptLine::When::AtTime || DueMs(line) > untilMs) break;
    nowMs_ = std::max(nowMs_, DueMs(line));
    TypeDueLines(screen, keyboard);
  }
  nowMs_ = std::max(nowMs_, untilMs);
}

void HeadlessFrontend::StartTone(double startMs, int freqHz, double durationMs, bool background) {
  if (soundLog_ == nullptr) return;
  std::fprintf(soundLog_, "%.3f %d %.3f %s\n", startMs, freqHz, durationMs, background ? "bg" : "fg");
}

void HeadlessFrontend::Finish(const Screen& screen) {
  WriteScreen(screen);
  if (soundLog_ != nullptr) std::fflush(soundLog_);
}

void HeadlessFrontend::WriteScreen(const Screen& screen) {
  ++screenCount_;
  if (options_.screensFolder.empty()) return;
  char name[16];
  std::snprintf(name, sizeof name, "%04d", screenCount_);
  const std::filesystem::path base = std::filesystem::path(options_.screensFolder) / name;
  std::string error;
  if (!WritePng(base.string() + ".png", RenderScreen(screen), &error)) {
    std::cerr << "palindreto: " << base.string() << ".png: " << error << "\n";
  }
  std::ofstream bin(base.string() + ".bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(screen.memory().data()), screen.usedBytes());
  if (!bin) std::cerr << "palindreto: cannot write " << base.string() << ".bin\n";
}

}  // namespace pc::headless
