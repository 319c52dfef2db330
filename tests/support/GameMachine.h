// A game on the headless frontend for in-process tests: a key script, the sound log, and a
// snapshot of the screen at every wait where a script line is typed.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Game.h"
#include "platform/Errors.h"
#include "tests/support/ScreenText.h"
#include "tests/support/SoundLog.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

// What the screen showed at one moment: its memory and the settings that colour it.
struct ScreenSnapshot {
  pc::Screen screen;
  double atMs = 0;
};

// The headless frontend that also keeps a snapshot of the screen wherever it writes a screen
// file (a line of the script is about to be typed), and one at the start of every pause.
class SnapshotFrontend : public pc::headless::HeadlessFrontend {
 public:
  void PumpKeys(const pc::Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::PumpKeys(screen, keyboard);
    Keep(before, screen);
  }
  void IdlePoll(bool waiting, const pc::Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::IdlePoll(waiting, screen, keyboard);
    Keep(before, screen);
  }
  void WaitUntil(double untilMs, const pc::Screen& screen, pc::Keyboard& keyboard) override {
    pauses.push_back({screen, NowMs()});
    pauseEndsMs.push_back(untilMs);
    const int before = screensWritten();
    HeadlessFrontend::WaitUntil(untilMs, screen, keyboard);
    Keep(before, screen);
  }

  std::vector<ScreenSnapshot> typed;   // at each typed line, before the keys go in
  std::vector<ScreenSnapshot> pauses;  // at the start of each wait for the clock
  std::vector<double> pauseEndsMs;     // when each of those waits ends

 private:
  void Keep(int before, const pc::Screen& screen) {
    // A line typed at the same poll as another is still one screen each.
    for (int i = before; i < screensWritten(); ++i) typed.push_back({screen, NowMs()});
  }
};

struct GameMachine {
  // script: key lines as the runner's --keys file holds them.
  explicit GameMachine(const std::string& script = "") {
    pc::headless::Options options;
    std::string error;
    auto lines = pc::headless::ParseKeyScript(script, &error);
    EXPECT_TRUE(lines) << error;
    options.script = lines.value_or(std::vector<pc::headless::ScriptLine>{});
    options.soundLogPath = (folder / "sound.log").string();
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
  }

  // The tones logged so far.
  std::vector<LoggedTone> Tones() {
    frontend.Finish(pc.screen());
    return ParseSoundLog(folder.Read("sound.log"));
  }
  // True when the program would now wait for a key that the script no longer has: every line
  // was used and no key is left in the buffer.
  bool ScriptUsedUp() {
    if (!pc.keyboard().IsEmpty()) return false;
    try {
      pc.WaitForKey();
    } catch (const pc::ProgramEnd& end) {
      return end.exitStatus == 3;
    }
    return false;
  }

  // Text cells of the text screen.
  std::string TextAt(int row, int column, int count) const { return TextOf(pc.screen(), row, column, count); }
  int ForegroundAt(int row, int column) const { return pc.screen().AttributeAt(row, column) & 0x0F; }
  int BackgroundAt(int row, int column) const { return (pc.screen().AttributeAt(row, column) >> 4) & 0x07; }

  TempFolder folder;
  SnapshotFrontend frontend;
  pc::posix::PosixFileStore pcFiles{folder.path()};
  pc::Pc pc{frontend, pcFiles};
  game::Game game{pc};
};

}  // namespace testing_support
