// CPU of the window's scaling of the picture into its area: the whole picture (a new screen, a
// resized window) for the podium (320 x 200) and the 80-column title picture (640 x 200) at the
// areas of an 800 x 600 window, a 1200 x 500 one, full screen at 1920 x 1080 and at 3840 x 2160,
// and a blinking cursor's change with the blends at its edges, at 1920 x 1080.
#include <benchmark/benchmark.h>
#include <vector>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "frontends/sdl/PictureLayout.h"
#include "platform/Pc.h"
#include "platform/Renderer.h"

namespace {

using pc::sdl::AxisScale;

// The picture of one of the game's screens, from the game's own files.
pc::Image GamePicture(bool titlePicture) {
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  frontend.Open({}, &error);
  pc::posix::PosixFileStore files{PALINDRETO_DATA_DIR};
  pc::Pc machine{frontend, files};
  if (titlePicture) {
    machine.SetWidth(80);
    machine.LoadScreenImage("disgioco", 0);
  } else {
    machine.SelectGraphicsScreen();
    machine.SetGraphicsColours(3, 0);
    machine.LoadScreenImage("PODIO", 0);
  }
  return pc::RenderScreen(machine.screen());
}

// Arguments: the picture (0 the podium, 1 the title picture), the window's width and height.
void ScaleWholePicture(benchmark::State& state) {
  const pc::Image picture = GamePicture(state.range(0) != 0);
  const pc::PixelRect area = pc::sdl::FitPicture(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                                                 picture.width, picture.height, pc::sdl::Scaling::Smooth);
  const AxisScale columns(area.width, picture.width), rows(area.height, picture.height);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(area.width));
  pc::sdl::LineScaler scaler;
  for (auto _ : state) {
    // As the window draws it: a line for each new row of taps, the lines alike copied.
    pc::sdl::Tap previous{-1, -1, 0};
    for (int y = 0; y < area.height; ++y) {
      if (rows[y] == previous) continue;
      scaler.Scale(picture, columns, rows[y], 0, area.width, line.data());
      previous = rows[y];
    }
    benchmark::DoNotOptimize(line.data());
    benchmark::ClobberMemory();
  }
  state.counters["window pixels"] = area.width * area.height;
}
BENCHMARK(ScaleWholePicture)
    ->ArgNames({"title", "width", "height"})
    ->Args({0, 800, 600})
    ->Args({0, 1200, 500})
    ->Args({0, 1920, 1080})
    ->Args({0, 3840, 2160})
    ->Args({1, 800, 600})
    ->Args({1, 1920, 1080})
    ->Args({1, 3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// A cursor of 40 columns (8 x 2 source pixels) turned on: the window pixels redrawn.
void ScaleCursorChange(benchmark::State& state) {
  const pc::Image picture = GamePicture(false);
  const pc::PixelRect area = pc::sdl::FitPicture(1920, 1080, picture.width, picture.height, pc::sdl::Scaling::Smooth);
  const AxisScale columns(area.width, picture.width), rows(area.height, picture.height);
  std::vector<std::uint32_t> line(static_cast<std::size_t>(area.width));
  pc::sdl::LineScaler scaler;
  for (auto _ : state) {
    const pc::PixelRect target = pc::sdl::WindowRect(pc::PixelRect{104, 182, 8, 2}, area, columns, rows);
    for (int y = target.y; y < target.y + target.height; ++y) {
      const int x0 = target.x - area.x;
      scaler.Scale(picture, columns, rows[y - area.y], x0, x0 + target.width, line.data());
    }
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(ScaleCursorChange)->Unit(benchmark::kMicrosecond);

}  // namespace
