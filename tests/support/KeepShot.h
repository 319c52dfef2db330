// With PALINDRETO_SHOTS set, a test's screens are also written there as PNG files, enlarged to
// the screen's 4:3, for whoever wants to look at them.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "frontends/headless/Png.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"

namespace testing_support {

inline void KeepShot(const pc::Screen& screen, const std::string& name) {
  const char* folder = std::getenv("PALINDRETO_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  const pc::Image small = pc::RenderScreen(screen);
  pc::Image big{small.width * 3, small.height * 18 / 5, {}};
  big.rgb.resize(static_cast<std::size_t>(big.width) * big.height * 3);
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y * 5 / 18) * small.width + x / 3) * 3;
      const std::size_t to = (static_cast<std::size_t>(y) * big.width + x) * 3;
      for (int i = 0; i < 3; ++i) big.rgb[to + i] = small.rgb[from + i];
    }
  }
  std::string error;
  EXPECT_TRUE(pc::WritePng(std::string(folder) + "/" + name + ".png", big, &error)) << error;
}

}  // namespace testing_support
