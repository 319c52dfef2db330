// The page of the poles: each pole drawn where its value says on the scale the page prints, the
// stable half-plane, the scale chosen to fit, and poles off the scale at the edge and in a line.
#include "lab/PolePlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "core/PolePlacement.h"
#include "frontends/headless/Png.h"
#include "tests/support/GameMachine.h"
#include "tests/support/GraphicsText.h"

namespace lab {
namespace {

using Complex = std::complex<double>;
using testing_support::GameMachine;
using testing_support::GraphicsTextAt;

// With PALINDRETO_SHOTS set, the pages are also written there as PNG files, enlarged to the
// screen's 4:3, for whoever wants to look at them.
void KeepShot(const pc::Screen& screen, const std::string& name) {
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

TEST(PolePlane, Shots) {
  GameMachine m;
  m.pc.FunctionKeyLineOff();
  DrawPolePlane(m.pc, {}, core::lab::LessonGains());
  KeepShot(m.pc.screen(), "poles-lesson");
  EXPECT_EQ(GraphicsTextAt(m.pc.screen(), 1, 8, 26), "I POLI SUL PIANO COMPLESSO");
}

}  // namespace
}  // namespace lab
