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
      *error = "impossibile creare la cartella delle schermate " + options_.screensFolder;
      return false;
    }
  }
  if (!options_.soundLogPath.empty()) {
    soundLog_ = std::fopen(options_.soundLogPath.c_str(), "w");
    if (soundLog_ == nullptr) {
      *error = "impossibile scrivere il registro dei suoni " + options_.soundLogPath + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

HeadlessFrontend::~HeadlessFrontend() {
  if (soundLog_ != nullptr) std::fclose(soundLog_);
}

void HeadlessFrontend::Attach(const Screen& screen, Keyboard& keyboard) {
  screen_ = &screen;
  keyboard_ = &keyboard;
}

double HeadlessFrontend::DueMs(const ScriptLine& line) const {
  return line.relative ? lastTypedMs_ + line.timeMs : line.timeMs;
}

void HeadlessFrontend::MovePendingKeys() {
  while (!pending_.empty() && keyboard_->HasRoom()) {
    keyboard_->Type(pending_.front());
    pending_.pop_front();
  }
}

void HeadlessFrontend::TypeLine(const ScriptLine& line) {
  WriteScreen();
  pending_.insert(pending_.end(), line.keys.begin(), line.keys.end());
  lastTypedMs_ = nowMs_;
  ++nextLine_;
  MovePendingKeys();
}

void HeadlessFrontend::TypeDueLines() {
  while (nextLine_ < options_.script.size()) {
    const ScriptLine& line = options_.script[nextLine_];
    if (line.when != ScriptLine::When::AtTime || DueMs(line) > nowMs_) return;
    TypeLine(line);
  }
}

void HeadlessFrontend::PumpKeys() {
  TypeDueLines();
  MovePendingKeys();
}

void HeadlessFrontend::IdlePoll(bool waiting) {
  nowMs_ += 1;
  TypeDueLines();
  if (!waiting || !pending_.empty() || !keyboard_->IsEmpty()) return;
  if (nextLine_ >= options_.script.size()) throw ProgramEnd{3};
  const ScriptLine& line = options_.script[nextLine_];
  if (line.when == ScriptLine::When::AtWait) TypeLine(line);
}

void HeadlessFrontend::WaitUntil(double untilMs) {
  // Lines due during the wait are typed at their own time.
  while (nextLine_ < options_.script.size()) {
    const ScriptLine& line = options_.script[nextLine_];
    if (line.when != ScriptLine::When::AtTime || DueMs(line) > untilMs) break;
    nowMs_ = std::max(nowMs_, DueMs(line));
    TypeDueLines();
  }
  nowMs_ = std::max(nowMs_, untilMs);
}

void HeadlessFrontend::StartTone(double startMs, int freqHz, double durationMs, bool background) {
  if (soundLog_ == nullptr) return;
  std::fprintf(soundLog_, "%.3f %d %.3f %s\n", startMs, freqHz, durationMs, background ? "bg" : "fg");
}

void HeadlessFrontend::Finish() {
  WriteScreen();
  if (soundLog_ != nullptr) std::fflush(soundLog_);
}

void HeadlessFrontend::WriteScreen() {
  ++screenCount_;
  if (options_.screensFolder.empty()) return;
  char name[16];
  std::snprintf(name, sizeof name, "%04d", screenCount_);
  const std::filesystem::path base = std::filesystem::path(options_.screensFolder) / name;
  std::string error;
  if (!WritePng(base.string() + ".png", RenderScreen(*screen_), &error)) {
    std::cerr << "palindreto: " << base.string() << ".png: " << error << "\n";
  }
  std::ofstream bin(base.string() + ".bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(screen_->memory().data()), screen_->usedBytes());
  if (!bin) std::cerr << "palindreto: impossibile scrivere " << base.string() << ".bin\n";
}

}  // namespace pc::headless
