// The headless frontend: a virtual clock, keys from a script, screens as files, tones in a log.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "frontends/headless/KeyScript.h"
#include "platform/Frontend.h"
#include "platform/Keyboard.h"

namespace pc::headless {

struct Options {
  std::vector<ScriptLine> script;  // the key lines, in order
  std::string screensFolder;       // where screens are written; empty: none
  std::string soundLogPath;        // where tones are logged; empty: no log
  int startTimeOfDaySeconds = 0;   // what the clock reads at start
};

// The virtual clock advances only by tones, pauses and key waits: 1 ms for each poll that
// finds the keyboard empty, and up to the end of every wait.
class HeadlessFrontend : public Frontend {
 public:
  // Opens the sound log; on failure returns false with a message in *error.
  bool Open(Options options, std::string* error);
  ~HeadlessFrontend() override;

  double NowMs() override { return nowMs_; }
  int StartTimeOfDaySeconds() override { return options_.startTimeOfDaySeconds; }
  void PumpKeys(const Screen& screen, Keyboard& keyboard) override;
  void IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) override;
  void WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) override;
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override;
  void ShowErrorReport(const std::string&, const Screen&) override {}
  void Finish(const Screen& screen) override;

  // Screens written so far.
  int screensWritten() const { return screenCount_; }
  // True when a screen file or the sound log could not be written (its message went to
  // standard error). The program runs on as it would; the output stops at the fault.
  bool outputFailed() const { return soundLogFailed_ || screensFailed_; }

 private:
  void TypeDueLines(const Screen& screen, Keyboard& keyboard);
  void TypeLine(const ScriptLine& line, const Screen& screen, Keyboard& keyboard);
  void MovePendingKeys(Keyboard& keyboard);
  double DueMs(const ScriptLine& line) const;
  void WriteScreen(const Screen& screen);
  void SoundLogFailed(int errorNumber);

  Options options_;
  double nowMs_ = 0;
  std::size_t nextLine_ = 0;
  double lastTypedMs_ = 0;   // when the previous script line was typed
  std::deque<Key> pending_;  // keys of a typed line waiting for room in the buffer
  int screenCount_ = 0;
  std::FILE* soundLog_ = nullptr;
  bool soundLogFailed_ = false;  // a write to the sound log failed; it is no longer written
  bool screensFailed_ = false;   // a screen file could not be written; no more are written
};

}  // namespace pc::headless
