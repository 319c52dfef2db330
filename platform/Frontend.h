// The host behind the emulated PC: its clock, its picture, its sound and its keys.
#pragma once

#include <string>

namespace pc {

class Screen;
class Keyboard;

// What a frontend does for the machine. The machine calls it; the frontend never calls the game.
// The calls that may show the screen or type keys are given the machine's screen and keyboard;
// a frontend keeps neither. A frontend may end the program from any of these calls by throwing
// ProgramEnd (the window was closed, the key script is used up).
class Frontend {
 public:
  virtual ~Frontend() = default;

  // Milliseconds since the machine started, on the host's clock (real or virtual).
  virtual double NowMs() = 0;
  // Seconds since midnight when the machine started.
  virtual int StartTimeOfDaySeconds() = 0;

  // Called at every poll of the keyboard, before it is read: host keys go into the keyboard.
  // A host that shows the screen between polls (a busy program's turn) shows this one.
  virtual void PumpKeys(const Screen& screen, Keyboard& keyboard) = 0;
  // Called after a poll found the keyboard empty. waiting: the poll before it was empty too,
  // with nothing else done in between, so the program is waiting for a key.
  virtual void IdlePoll(bool waiting, const Screen& screen, Keyboard& keyboard) = 0;
  // The program waits until the host clock reads untilMs (a tone, a pause); the screen shows
  // and keys are typed meanwhile.
  virtual void WaitUntil(double untilMs, const Screen& screen, Keyboard& keyboard) = 0;

  // A tone of freqHz sounds from startMs for durationMs; 32767 Hz is silence.
  virtual void StartTone(double startMs, int freqHz, double durationMs, bool background) = 0;

  // The platform's error report is on the screen; the frontend shows it to the player.
  virtual void ShowErrorReport(const std::string& message, const Screen& screen) = 0;
  // The program has ended, whatever ended it, on this screen; called once, last.
  virtual void Finish(const Screen& screen) = 0;

  // Whether the machine's screen should count its layout faults (a test of the texts' fit).
  virtual bool WatchesLayout() const { return false; }
};

}  // namespace pc
