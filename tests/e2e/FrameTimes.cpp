// The window test's stopwatch: looks at a window on the X display as often as it can for a
// number of seconds and prints the time (s, from its start) of every change of the picture, so
// that a test can measure the pace of what the window shows.
//
//   palindreto_frame_times WINDOW SECONDS
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// FNV-1a of the picture's bytes.
std::uint64_t Hash(const XImage& image) {
  std::uint64_t hash = 1469598103934665603ull;
  const std::size_t bytes = static_cast<std::size_t>(image.bytes_per_line) * image.height;
  for (std::size_t i = 0; i < bytes; ++i) {
    hash ^= static_cast<unsigned char>(image.data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: palindreto_frame_times WINDOW SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const double seconds = std::atof(argv[2]);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::uint64_t last = 0;
  int status = 0;
  for (;;) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (now >= seconds) break;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
      status = 1;
      break;
    }
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
      status = 1;
      break;
    }
    const std::uint64_t hash = Hash(*image);
    XDestroyImage(image);
    if (hash != last) {
      std::printf("%.4f\n", now);
      std::fflush(stdout);
      last = hash;
    }
  }
  XCloseDisplay(display);
  return status;
}
