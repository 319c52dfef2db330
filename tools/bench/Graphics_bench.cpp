// Speed of the drawing services: flood fill of the whole screen and of a winding corridor,
// and one sphere of the run (circle and fill).
#include <benchmark/benchmark.h>

#include "platform/Graphics.h"

namespace {

pc::Screen EmptyGraphicsScreen() {
  pc::Screen screen;
  screen.SelectGraphics();
  return screen;
}

// The whole empty screen: 64000 pixels. The fill colour alternates so that every iteration
// paints all of them again without clearing.
void PaintWholeEmptyScreen(benchmark::State& state) {
  pc::Screen screen = EmptyGraphicsScreen();
  int colour = 1;
  for (auto _ : state) {
    pc::PaintArea(screen, 160, 100, colour, 3);
    colour = 3 - colour;
    benchmark::DoNotOptimize(screen.memory().data());
  }
  state.SetItemsProcessed(state.iterations() * pc::kGraphicsWidth * pc::kGraphicsHeight);
}
BENCHMARK(PaintWholeEmptyScreen)->Unit(benchmark::kMicrosecond);

// A comb of walls open alternately at the top and the bottom: one corridor winding across the
// whole screen, the worst shape for the work list.
void PaintSerpentine(benchmark::State& state) {
  pc::Screen screen = EmptyGraphicsScreen();
  for (int x = 3; x < pc::kGraphicsWidth; x += 3) {
    const bool openAtTop = (x / 3) % 2 == 0;
    pc::DrawLine(screen, x, openAtTop ? 1 : 0, x, openAtTop ? 199 : 198, 3);
  }
  int colour = 1;
  for (auto _ : state) {
    pc::PaintArea(screen, 0, 0, colour, 3);
    colour = 3 - colour;
    benchmark::DoNotOptimize(screen.memory().data());
  }
}
BENCHMARK(PaintSerpentine)->Unit(benchmark::kMicrosecond);

// What the run draws twice a check for the spheres.
void SphereCircleAndPaint(benchmark::State& state) {
  pc::Screen screen = EmptyGraphicsScreen();
  for (auto _ : state) {
    pc::DrawCircle(screen, 156, 86, 2, 3);
    pc::PaintArea(screen, 156, 86, 1, 3);
    benchmark::DoNotOptimize(screen.memory().data());
  }
}
BENCHMARK(SphereCircleAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
