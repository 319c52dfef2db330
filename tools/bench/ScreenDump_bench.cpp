// CPU of the headless runner's screen dumps: a screen rendered and written as a PNG file, for
// the 80-column title picture (640 x 200), the podium (graphics, 320 x 200) and a 40-column
// text page, and the PNG writing alone. The files go to a folder in memory where there is one.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/Png.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "platform/Renderer.h"

namespace {

enum class Shown { TitlePicture, Podium, TextPage };

// A machine showing one of the game's screens, loaded from the game's own files.
struct ShownScreen {
  explicit ShownScreen(Shown shown) {
    std::string error;
    frontend.Open({}, &error);
    if (shown == Shown::TitlePicture) {
      machine.SetWidth(80);
      machine.LoadScreenImage("disgioco", 0);
    } else if (shown == Shown::Podium) {
      machine.SelectGraphicsScreen();
      machine.SetGraphicsColours(3, 0);
      machine.LoadScreenImage("PODIO", 0);
    } else {
      machine.SetWidth(40);
      machine.SetTextColours(14, 4, 4);
      machine.ClearScreen();
      for (int row = 1; row <= 20; ++row) {
        machine.Locate(row, 1);
        machine.Print(" Hai mai  provato a  mantenere in piedi");
      }
    }
  }
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore files{PALINDRETO_DATA_DIR};
  pc::Pc machine{frontend, files};
};

std::string OutputPath() {
  const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  return (folder / ("palindreto-bench-" + std::to_string(getpid()) + ".png")).string();
}

// What the headless runner does for each screen: render its colours, write the PNG.
void RenderAndWrite(benchmark::State& state, Shown shown) {
  ShownScreen screen(shown);
  const std::string path = OutputPath();
  std::string error;
  for (auto _ : state) {
    const pc::IndexedImage picture = pc::RenderScreenColours(screen.machine.screen());
    if (!pc::WritePng(path, picture, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}

void WriteOnly(benchmark::State& state, Shown shown) {
  ShownScreen screen(shown);
  const pc::IndexedImage picture = pc::RenderScreenColours(screen.machine.screen());
  const std::string path = OutputPath();
  std::string error;
  for (auto _ : state) {
    if (!pc::WritePng(path, picture, &error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove(path);
}

// The window's rendering, in RGB.
void RenderOnly(benchmark::State& state, Shown shown) {
  ShownScreen screen(shown);
  for (auto _ : state) {
    const pc::Image picture = pc::RenderScreen(screen.machine.screen());
    benchmark::DoNotOptimize(picture.rgb.data());
  }
}

BENCHMARK_CAPTURE(RenderAndWrite, TitlePicture, Shown::TitlePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderAndWrite, Podium, Shown::Podium)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderAndWrite, TextPage, Shown::TextPage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteOnly, TitlePicture, Shown::TitlePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteOnly, Podium, Shown::Podium)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WriteOnly, TextPage, Shown::TextPage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderOnly, TitlePicture, Shown::TitlePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderOnly, Podium, Shown::Podium)->Unit(benchmark::kMicrosecond);

}  // namespace
