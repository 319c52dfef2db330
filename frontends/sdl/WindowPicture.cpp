// Nearest-neighbour scaling of the rendered picture into the window's own pixels.
#include "frontends/sdl/WindowPicture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pc::sdl {
namespace {

// One pixel in the surface's format.
void StorePixel(std::uint8_t* at, int bytesPerPixel, Uint32 pixel) {
  switch (bytesPerPixel) {
    case 4: {
      std::memcpy(at, &pixel, 4);
      break;
    }
    case 3:
      // SDL's three-byte pixels hold the value in the byte order of the machine.
      if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        at[0] = pixel & 0xFF, at[1] = (pixel >> 8) & 0xFF, at[2] = (pixel >> 16) & 0xFF;
      } else {
        at[0] = (pixel >> 16) & 0xFF, at[1] = (pixel >> 8) & 0xFF, at[2] = pixel & 0xFF;
      }
      break;
    case 2: {
      const auto value = static_cast<Uint16>(pixel);
      std::memcpy(at, &value, 2);
      break;
    }
    default:
      *at = static_cast<std::uint8_t>(pixel);
  }
}

// The rows and columns of the source picture whose pixels differ from the shown one.
struct SourceBounds {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
  bool empty() const { return x1 < x0; }
};

SourceBounds Changed(const Image& now, const Image& shown) {
  SourceBounds bounds{now.width, now.height, -1, -1};
  const std::size_t rowBytes = static_cast<std::size_t>(now.width) * 3;
  for (int y = 0; y < now.height; ++y) {
    const std::uint8_t* a = &now.rgb[y * rowBytes];
    const std::uint8_t* b = &shown.rgb[y * rowBytes];
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    int first = 0, last = now.width - 1;
    while (std::memcmp(a + first * 3, b + first * 3, 3) == 0) ++first;
    while (std::memcmp(a + last * 3, b + last * 3, 3) == 0) --last;
    bounds.x0 = std::min(bounds.x0, first);
    bounds.x1 = std::max(bounds.x1, last);
    bounds.y0 = std::min(bounds.y0, y);
    bounds.y1 = std::max(bounds.y1, y);
  }
  return bounds;
}

// The window pixels, along one axis, whose source pixel lies in [source0, source1].
std::pair<int, int> WindowSpan(int source0, int source1, int areaStart, int areaLength, int sourceLength) {
  const long long start = areaStart + static_cast<long long>(source0) * areaLength / sourceLength;
  const long long end = areaStart + (static_cast<long long>(source1 + 1) * areaLength + sourceLength - 1) / sourceLength;
  return {static_cast<int>(start), static_cast<int>(std::min<long long>(end, areaStart + areaLength))};
}

}  // namespace

bool WindowPicture::Show(const Image& image, Rgb border) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  const bool whole = !valid_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_ ||
                     image.width != shown_.width || image.height != shown_.height || border.r != shownBorder_.r ||
                     border.g != shownBorder_.g || border.b != shownBorder_.b;
  area_ = FitPicture(surface->w, surface->h, image.height);
  PixelRect target = area_;
  if (!whole) {
    const SourceBounds changed = Changed(image, shown_);
    if (changed.empty()) return false;
    const auto [x0, x1] = WindowSpan(changed.x0, changed.x1, area_.x, area_.width, image.width);
    const auto [y0, y1] = WindowSpan(changed.y0, changed.y1, area_.y, area_.height, image.height);
    target = PixelRect{x0, y0, x1 - x0, y1 - y0};
  }

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  if (whole) {
    const SDL_Rect all{0, 0, surface->w, surface->h};
    SDL_FillRect(surface, &all, SDL_MapRGB(surface->format, border.r, border.g, border.b));
  }
  Draw(surface, image, target);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect rect{target.x, target.y, target.width, target.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
  shown_ = image;
  shownBorder_ = border;
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
  valid_ = true;
  return true;
}

void WindowPicture::Draw(SDL_Surface* surface, const Image& image, const PixelRect& target) {
  if (target.width <= 0 || target.height <= 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  // Which source column each window column of the target shows.
  std::vector<int> sourceColumn(static_cast<std::size_t>(target.width));
  for (int x = 0; x < target.width; ++x) {
    sourceColumn[x] = SourcePixel(target.x + x, area_.x, area_.width, image.width);
  }
  // The source row in the surface's pixel format, built once for every source row shown.
  std::vector<Uint32> mapped(static_cast<std::size_t>(image.width));
  int mappedRow = -1;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  const std::uint8_t* previousLine = nullptr;
  for (int y = target.y; y < target.y + target.height; ++y) {
    const int sourceRow = SourcePixel(y, area_.y, area_.height, image.height);
    std::uint8_t* line = pixels + static_cast<std::size_t>(y) * surface->pitch + target.x * bytesPerPixel;
    if (sourceRow == mappedRow && previousLine != nullptr) {
      std::memcpy(line, previousLine, static_cast<std::size_t>(target.width) * bytesPerPixel);
      continue;
    }
    const std::uint8_t* rgb = &image.rgb[static_cast<std::size_t>(sourceRow) * image.width * 3];
    Uint32 lastKey = 0xFFFFFFFF, lastPixel = 0;
    for (int x = 0; x < image.width; ++x) {
      const Uint32 key = rgb[x * 3] << 16 | rgb[x * 3 + 1] << 8 | rgb[x * 3 + 2];
      if (key != lastKey) {
        lastKey = key;
        lastPixel = SDL_MapRGB(surface->format, rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
      }
      mapped[x] = lastPixel;
    }
    mappedRow = sourceRow;
    for (int x = 0; x < target.width; ++x) StorePixel(line + x * bytesPerPixel, bytesPerPixel, mapped[sourceColumn[x]]);
    previousLine = line;
  }
}

}  // namespace pc::sdl
