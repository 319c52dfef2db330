// A game on the headless frontend for in-process tests: a key script, a sound log, screen reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Game.h"
#include "platform/Errors.h"
#include "platform/frontends/headless/HeadlessFrontend.h"
#include "platform/frontends/headless/KeyScript.h"
#include "tests/support/SoundLog.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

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
    frontend.Finish();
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

  // count characters of a text row from column on.
  std::string TextAt(int row, int column, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(pc.screen().CharAt(row, column + i));
    return text;
  }
  int ForegroundAt(int row, int column) const { return pc.screen().AttributeAt(row, column) & 0x0F; }
  int BackgroundAt(int row, int column) const { return (pc.screen().AttributeAt(row, column) >> 4) & 0x07; }

  TempFolder folder;
  pc::headless::HeadlessFrontend frontend;
  pc::Pc pc{frontend, folder.path()};
  game::Game game{pc};
};

}  // namespace testing_support
