// Shows a screen-image file as the game shows it: through the game's renderer, into a PNG.
//
//   palindreto_render_screen IMAGE OUT.png text|podium|cover [--aspect]
//
// "text" is the 80-column text screen, "podium" the graphics screen with background 3 and
// palette 0, "cover" with background 0 and palette 1. --aspect stretches the picture to
// 640 x 480, the shape a 4:3 display gives it.
#include <cstdio>
#include <string>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/Png.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "platform/Renderer.h"

namespace {

pc::Image Stretched(const pc::Image& image) {
  pc::Image out;
  out.width = 640;
  out.height = 480;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = x * image.width / out.width;
      const int sy = y * image.height / out.height;
      for (int c = 0; c < 3; ++c) {
        out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] =
            image.rgb[(static_cast<std::size_t>(sy) * image.width + sx) * 3 + c];
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "--aspect")) {
    std::fprintf(stderr, "usage: palindreto_render_screen IMAGE OUT.png text|podium|cover [--aspect]\n");
    return 2;
  }
  const std::string image = argv[1];
  const std::string kind = argv[3];
  if (kind != "text" && kind != "podium" && kind != "cover") {
    std::fprintf(stderr, "palindreto_render_screen: unknown kind %s\n", kind.c_str());
    return 2;
  }
  pc::headless::HeadlessFrontend frontend;
  std::string error;
  if (!frontend.Open({}, &error)) return 2;
  const auto slash = image.find_last_of('/');
  pc::posix::PosixFileStore machineFiles{slash == std::string::npos ? "." : image.substr(0, slash + 1)};
  pc::Pc machine(frontend, machineFiles);
  try {
    if (kind == "text") {
      machine.SetWidth(80);
    } else {
      machine.SelectGraphicsScreen();
      machine.SetGraphicsColours(kind == "podium" ? 3 : 0, kind == "podium" ? 0 : 1);
    }
    machine.LoadScreenImage(slash == std::string::npos ? image : image.substr(slash + 1), 0);
  } catch (const pc::PlatformError& e) {
    std::fprintf(stderr, "palindreto_render_screen: %s\n", e.what());
    return 1;
  }
  pc::BlinkPhase phase;
  phase.cursorVisible = false;
  pc::Image picture = pc::RenderScreen(machine.screen(), phase);
  if (argc == 5) picture = Stretched(picture);
  if (!pc::WritePng(argv[2], picture, &error)) {
    std::fprintf(stderr, "palindreto_render_screen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
