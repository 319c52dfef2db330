// The map of recovery's pages.
#include "lab/RecoveryMapPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontends/headless/Png.h"
#include "tests/support/GameMachine.h"
#include "tests/support/GraphicsText.h"

namespace lab {
namespace {

using testing_support::GameMachine;

void KeepShot(const pc::Screen& screen, const std::string& name) {
  const char* folder = std::getenv("PALINDRETO_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  const pc::Image small = pc::RenderScreen(screen);
  const int xs = small.width == 640 ? 3 : 3;
  pc::Image big{small.width * xs, small.height * 18 / 5, {}};
  big.rgb.resize(static_cast<std::size_t>(big.width) * big.height * 3);
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y * 5 / 18) * small.width + x / xs) * 3;
      const std::size_t to = (static_cast<std::size_t>(y) * big.width + x) * 3;
      for (int i = 0; i < 3; ++i) big.rgb[to + i] = small.rgb[from + i];
    }
  }
  std::string error;
  EXPECT_TRUE(pc::WritePng(std::string(folder) + "/" + name + ".png", big, &error)) << error;
}

TEST(RecoveryMapPage, Shots) {
  for (int model = 1; model <= 2; ++model) {
    GameMachine m("{Enter}\n{Enter}\n{Enter}\n{Enter}\n" + std::to_string(model) + "\n{Enter}\n{Right}{Right}{Up}\n{Esc}\n");
    m.pc.FunctionKeyLineOff();
    int runs = 0;
    ShowRecoveryMap(m.pc, {}, core::lab::LessonGains(), [&](const core::lab::LabRunOptions&) { ++runs; m.pc.SelectGraphicsScreen(); m.pc.ClearScreen(); });
    ASSERT_GE(m.frontend.typed.size(), 7u);
    KeepShot(m.frontend.typed[0].screen, "map-form");
    KeepShot(m.frontend.typed[4].screen, "map-form-model");
    KeepShot(m.frontend.typed[5].screen, "map-" + std::to_string(model));
    KeepShot(m.frontend.typed[7].screen, "map-moved-" + std::to_string(model));
    EXPECT_EQ(runs, 1);
  }
}

}  // namespace
}  // namespace lab
