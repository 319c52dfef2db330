// The window test's eyes and hand on the X display: compares what a window shows with the
// headless renderer's picture of the same screen, and asks a window to close as a window
// manager does.
//
//   palindreto_window_shot compare WINDOW EXPECTED.png RRGGBB [--blink] [--integer-scale] [--save SHOT.png]
//       Looks at the window for up to two seconds until it shows EXPECTED (scaled into its area
//       as the window scales it, RRGGBB around it). --blink: it must also show something else
//       meanwhile (the blink's other phase), so it looks for 1.5 s at least. --integer-scale:
//       the window was started with that option. Status 0 when it matched.
//   palindreto_window_shot save WINDOW SHOT.png
//   palindreto_window_shot close WINDOW
//   palindreto_window_shot size WINDOW      prints WIDTHxHEIGHT
//   palindreto_window_shot area WINDOW RRGGBB
//       prints the smallest rectangle that holds every pixel of another colour than RRGGBB, as
//       WIDTHxHEIGHT+X+Y (0x0+0+0 for none): every pixel outside it is RRGGBB
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include "frontends/headless/Png.h"
#include "frontends/sdl/PictureLayout.h"
#include "platform/Renderer.h"

namespace {

using pc::Image;

bool ReadPng(const std::string& path, Image* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}

bool Grab(Display* display, Window window, Image* shot) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  XImage* x = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (x == nullptr) return false;
  shot->width = attributes.width;
  shot->height = attributes.height;
  shot->rgb.resize(static_cast<std::size_t>(shot->width) * shot->height * 3);
  auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && !(mask & 1)) mask >>= 1, ++shift;
    return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
  };
  for (int y = 0; y < shot->height; ++y) {
    for (int x0 = 0; x0 < shot->width; ++x0) {
      const unsigned long pixel = XGetPixel(x, x0, y);
      std::uint8_t* p = &shot->rgb[(static_cast<std::size_t>(y) * shot->width + x0) * 3];
      p[0] = channel(pixel, x->red_mask);
      p[1] = channel(pixel, x->green_mask);
      p[2] = channel(pixel, x->blue_mask);
    }
  }
  XDestroyImage(x);
  return true;
}

pc::Rgb ParseColour(const std::string& text) {
  const unsigned long rgb = std::strtoul(text.c_str(), nullptr, 16);
  return pc::Rgb{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                 static_cast<std::uint8_t>(rgb)};
}

// Pixels of the shot that differ from the expected picture in its area and the border around
// it; the first difference is described in *first.
long Mismatches(const Image& shot, const Image& expected, pc::Rgb border, pc::sdl::Scaling scaling,
                std::string* first) {
  const pc::PixelRect area = pc::sdl::FitPicture(shot.width, shot.height, expected.width, expected.height, scaling);
  const Image scaled = pc::sdl::ScalePicture(expected, pc::sdl::AxisScale(area.width, expected.width),
                                             pc::sdl::AxisScale(area.height, expected.height));
  long count = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* got = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
      std::uint8_t want[3] = {border.r, border.g, border.b};
      if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) {
        const std::uint8_t* source =
            &scaled.rgb[(static_cast<std::size_t>(y - area.y) * scaled.width + (x - area.x)) * 3];
        want[0] = source[0], want[1] = source[1], want[2] = source[2];
      }
      if (got[0] == want[0] && got[1] == want[1] && got[2] == want[2]) continue;
      if (count++ == 0) {
        char text[160];
        std::snprintf(text, sizeof text, "window pixel %d,%d is %02x%02x%02x, not %02x%02x%02x (area %d,%d %dx%d)", x,
                      y, got[0], got[1], got[2], want[0], want[1], want[2], area.x, area.y, area.width, area.height);
        *first = text;
      }
    }
  }
  return count;
}

int Compare(Display* display, Window window, const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  Image expected;
  if (!ReadPng(args[0], &expected)) {
    std::cerr << "cannot read " << args[0] << "\n";
    return 2;
  }
  const pc::Rgb border = ParseColour(args[1]);
  bool blink = false;
  pc::sdl::Scaling scaling = pc::sdl::Scaling::Smooth;
  std::string savePath;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--blink") blink = true;
    if (args[i] == "--integer-scale") scaling = pc::sdl::Scaling::Whole;
    if (args[i] == "--save" && i + 1 < args.size()) savePath = args[++i];
  }
  const auto start = std::chrono::steady_clock::now();
  bool matched = false, sawOther = false;
  long fewest = -1;
  std::string firstDifference;
  Image shot;
  for (;;) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if ((matched && (!blink || sawOther)) || ms > (blink ? 2500 : 2000)) break;
    if (!Grab(display, window, &shot)) {
      std::cerr << "cannot read the window\n";
      return 1;
    }
    std::string difference;
    const long count = Mismatches(shot, expected, border, scaling, &difference);
    if (count == 0) {
      matched = true;
    } else {
      sawOther = true;
      if (fewest < 0 || count < fewest) fewest = count, firstDifference = difference;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (!savePath.empty()) {
    std::string error;
    if (!pc::WritePng(savePath, shot, &error)) std::cerr << error << "\n";
  }
  std::cout << "window " << shot.width << "x" << shot.height << ": ";
  if (!matched) {
    std::cout << "never showed " << args[0] << "; at best " << fewest << " pixels differ, e.g. " << firstDifference
              << "\n";
    return 1;
  }
  if (blink && !sawOther) {
    std::cout << "showed " << args[0] << " but nothing blinked\n";
    return 1;
  }
  std::cout << "shows " << args[0] << (blink ? ", blinking" : "") << "\n";
  return 0;
}

// The smallest rectangle that holds every pixel that is not the border's colour.
int Area(Display* display, Window window, const std::string& colour) {
  Image shot;
  if (!Grab(display, window, &shot)) {
    std::cerr << "cannot read the window\n";
    return 1;
  }
  const pc::Rgb border = ParseColour(colour);
  auto isBorder = [&](int x, int y) {
    const std::uint8_t* p = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
    return p[0] == border.r && p[1] == border.g && p[2] == border.b;
  };
  int left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (isBorder(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) {
    std::cout << "0x0+0+0\n";
    return 0;
  }
  std::cout << right - left + 1 << "x" << bottom - top + 1 << "+" << left << "+" << top << "\n";
  return 0;
}

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::cerr << "usage: palindreto_window_shot compare|save|close|size WINDOW ...\n";
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "no X display\n";
    return 2;
  }
  const Window window = std::strtoul(args[1].c_str(), nullptr, 0);
  int status = 2;
  if (args[0] == "compare") {
    status = Compare(display, window, std::vector<std::string>(args.begin() + 2, args.end()));
  } else if (args[0] == "save" && args.size() == 3) {
    Image shot;
    std::string error;
    status = Grab(display, window, &shot) && pc::WritePng(args[2], shot, &error) ? 0 : 1;
  } else if (args[0] == "area" && args.size() == 3) {
    status = Area(display, window, args[2]);
  } else if (args[0] == "close") {
    status = Close(display, window);
  } else if (args[0] == "size") {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
      std::cout << attributes.width << "x" << attributes.height << "\n";
      status = 0;
    }
  }
  XCloseDisplay(display);
  return status;
}
